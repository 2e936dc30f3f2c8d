#pragma once
// Every entry of a ZIP set read back, inflated and checked against its
// CRC-32 and size, on several processors: whole entries side by side, and
// the pieces of a large entry side by side when the writer's index says
// where they lie (each piece was compressed on its own, so it inflates on
// its own). A piece that does not inflate exactly to what the index says is
// damage, never a pass. A large entry without an index (archives of older
// versions) is inflated from start to end by one thread. Encrypted data is
// deciphered in order within each entry, the cipher being a stream whose
// keys follow the plain bytes; the pieces still inflate side by side once
// deciphered. Memory stays at a few MiB per thread.

#include "tornivo/core/conferencia/DiretorioZip.h"
#include "zip/TnCifraZip.h"
#include "zip/TnIndiceZip.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tn::tornivo {

class TnSegmentosZip;

class TnConferenciaEntradas {
public:
    // indice may be null; cancelar is polled between pieces.
    TnConferenciaEntradas(const TnSegmentosZip& seg, const std::vector<TnEntradaCentral>& entradas,
                          QByteArray senha, const zip::TnIndiceZip* indice,
                          const std::atomic<bool>* cancelar);
    ~TnConferenciaEntradas();
    TnConferenciaEntradas(const TnConferenciaEntradas&) = delete;
    TnConferenciaEntradas& operator=(const TnConferenciaEntradas&) = delete;

    // Throws TnFalhaLeitura with the first damage found (the earliest in
    // the archive among those the threads met).
    void Conferir(unsigned trabalhadores);

private:
    struct Partes;
    struct Tarefa {
        size_t entrada = 0;
        int64_t peca = -1; // -1: the whole entry
    };
    struct Buffers {
        std::vector<uint8_t> entrada;
        std::vector<uint8_t> saida;
    };

    void Preparar();
    void PrepararPartes(size_t i, const std::vector<zip::TnPecaIndiceZip>& pecas);
    void Trabalhar();
    void Executar(const Tarefa& t, Buffers& b);
    void ConferirInteira(const TnEntradaCentral& e, Buffers& b);
    void ConferirPeca(Partes& partes, size_t k, Buffers& b);
    void FecharPartes(const Partes& partes);
    void Falhar(size_t tarefa, const QString& mensagem);
    void VerificarCancelamento() const;
    // The keys after the entry's encryption header at pos, whose check byte
    // must match; throws TnFalhaLeitura for a wrong password.
    zip::TnCifraZip AbrirCifra(const TnEntradaCentral& e, uint16_t horaLocal, uint64_t pos) const;
    // The offset of the entry's data, after its local header.
    uint64_t InicioDosDados(const TnEntradaCentral& e, uint16_t* horaLocal) const;

    const TnSegmentosZip& FSeg;
    const std::vector<TnEntradaCentral>& FEntradas;
    QByteArray FSenha;
    const zip::TnIndiceZip* FIndice;
    const std::atomic<bool>* FCancelar;
    std::optional<zip::TnCifraZip> FCifraBase;

    std::vector<Tarefa> FTarefas;
    std::vector<std::unique_ptr<Partes>> FPartes; // per entry; null when read whole
    std::atomic<size_t> FProxima{0};
    std::atomic<bool> FParar{false};
    std::mutex FMutex;
    size_t FTarefaErro = SIZE_MAX;
    QString FErro;
};

} // namespace tn::tornivo
