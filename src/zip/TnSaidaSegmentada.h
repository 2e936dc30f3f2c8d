#pragma once
// The archive's bytes on disk, split into segments when a threshold is set.
// Writing is purely sequential. The segment being written lives under a
// temporary name beside the archive, created new with a random part so that
// nothing planted at a name that follows from the archive's is ever opened; a full segment is
// renamed to the name the segment handler accepts (.z01, .z02, ...), and at the end the last one
// takes the archive's own name, so no file under the archive's name exists
// until the archive is complete. On failure Descartar removes every file
// this object made.
//
// The first segment of a split set must begin with the spanning signature,
// which is only known to be needed when the first segment fills up; that
// segment is then copied once behind the signature (its entries' offsets
// move by 4, see DeslocamentoPrimeiro).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tn::zip {

class TnSaidaSegmentada {
public:
    // numero (1 for .z01), the proposed name (may be changed), abort flag.
    using NovoVolume = std::function<void(int, std::string&, bool&)>;

    TnSaidaSegmentada(std::string arquivo, uint64_t limite, NovoVolume novoVolume,
                      bool sincronizar);
    ~TnSaidaSegmentada();
    TnSaidaSegmentada(const TnSaidaSegmentada&) = delete;
    TnSaidaSegmentada& operator=(const TnSaidaSegmentada&) = delete;

    void Abrir();
    // Makes sure a record of n bytes fits whole in the current segment,
    // starting a new one when it does not.
    void Reservar(size_t n);
    // Closes the current segment now (the end records do not fit in it).
    void ForcarNovoSegmento() { NovoSegmento(); }
    // A record that must not straddle two segments.
    void GravarRegistro(const std::string& registro);
    // Entry data, which may run across segments.
    void GravarDados(const uint8_t* dados, size_t n);
    uint32_t Disco() const { return FDisco; }
    // Position in the current segment's content (without the spanning
    // signature of the first segment).
    uint64_t Posicao() const { return FPosicao; }
    // Free bytes left in the current segment (UINT64_MAX when not splitting).
    uint64_t Restante() const;
    // 4 when the first segment carries the spanning signature.
    uint64_t DeslocamentoPrimeiro() const { return FDividido ? 4 : 0; }
    bool Dividido() const { return FDividido; }
    void Concluir();
    void Descartar() noexcept;
    // Files of the finished archive, segments first, the archive last.
    const std::vector<std::string>& Arquivos() const { return FArquivos; }

private:
    void Esvaziar();
    void NovoSegmento();
    std::string NomeProposto(int numero) const;
    [[noreturn]] void Falhar(const std::string& arquivo, int codigo) const;

    std::string FArquivo;
    std::string FTemporario;
    uint64_t FLimite;
    NovoVolume FNovoVolume;
    bool FSincronizar;
    intptr_t FSaida = -1;
    uint32_t FDisco = 0;
    uint64_t FPosicao = 0;
    bool FDividido = false;
    std::vector<uint8_t> FBuffer;
    std::vector<std::string> FArquivos;
};

} // namespace tn::zip
