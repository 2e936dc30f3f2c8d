/*
 * Buffers the archive's sequential bytes and writes them to a temporary file that takes its real
 * name once it is full or finished. Abrir comes first, then any mix of writes, then Concluir; the
 * writing methods ask Restante how much fits and go through NovoSegmento when the segment is full.
 * FPosicao, FDisco and FSaida describe the segment being written, and FArquivos the names already
 * given. Errors end in a TnErroZip, and the destructor calls Descartar if the output is still
 * open.
 */
#include "zip/TnSaidaSegmentada.h"

#include "zip/RegistrosZip.h"
#include "zip/SistemaZip.h"
#include "zip/TnErroZip.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace tn::zip {

namespace {
constexpr size_t kBuffer = 1 << 20;

// Keeps the final slash, so "/b/a.zip" gives "/b/". A bare name gives an empty string, which
// SincronizarPasta takes as the current folder.
std::string PastaDe(const std::string& caminho) {
    const auto barra = caminho.rfind('/');
    return barra == std::string::npos ? std::string() : caminho.substr(0, barra + 1);
}
} // namespace

TnSaidaSegmentada::TnSaidaSegmentada(std::string arquivo, uint64_t limite, NovoVolume novoVolume,
                                     bool sincronizar)
    : FArquivo(std::move(arquivo)), FLimite(limite), FNovoVolume(std::move(novoVolume)),
      FSincronizar(sincronizar) {
    FBuffer.reserve(kBuffer);
}

TnSaidaSegmentada::~TnSaidaSegmentada() {
    if (FSaida >= 0) {
        Descartar();
    }
}

void TnSaidaSegmentada::Falhar(const std::string& arquivo, int codigo) const {
    // RenomearAberto answers EEXIST when the temporary name no longer leads to the file that is
    // open here, so this code gets a text of its own.
    if (codigo == EEXIST) {
        throw TnErroZip("Erro ao gravar o arquivo " + arquivo +
                            ": o arquivo temporário foi trocado por outro antes de ficar pronto.",
                        codigo);
    }
    throw TnErroZip("Erro ao gravar o arquivo " + arquivo + ": " + sistema::TextoErro(codigo),
                    codigo);
}

void TnSaidaSegmentada::Abrir() {
    if (const int codigo = sistema::CriarTemporario(FArquivo, FTemporario, FSaida); codigo != 0) {
        FSaida = -1;
        FTemporario.clear();
        throw TnErroZip("Não foi possível criar o arquivo " + FArquivo + ": " +
                            sistema::TextoErro(codigo),
                        codigo);
    }
}

uint64_t TnSaidaSegmentada::Restante() const {
    if (FLimite == 0) {
        return std::numeric_limits<uint64_t>::max();
    }
    // The first segment keeps room for the signature it gets if it is split.
    const uint64_t capacidade = FDisco == 0 ? FLimite - 4 : FLimite;
    // With a limit of 1000 the first segment takes 996 bytes, so at position 990 it has 6 left; a
    // later segment would have 10.
    return FPosicao >= capacidade ? 0 : capacidade - FPosicao;
}

void TnSaidaSegmentada::Esvaziar() {
    if (FBuffer.empty()) {
        return;
    }
    if (const int codigo = sistema::GravarTudo(FSaida, FBuffer.data(), FBuffer.size());
        codigo != 0) {
        Falhar(FArquivo, codigo);
    }
    FBuffer.clear();
}

void TnSaidaSegmentada::Reservar(size_t n) {
    if (Restante() < n) {
        NovoSegmento();
    }
}

void TnSaidaSegmentada::GravarRegistro(const std::string& registro) {
    Reservar(registro.size());
    GravarDados(reinterpret_cast<const uint8_t*>(registro.data()), registro.size());
}

void TnSaidaSegmentada::GravarDados(const uint8_t* dados, size_t n) {
    while (n > 0) {
        uint64_t cabe = Restante();
        if (cabe == 0) {
            NovoSegmento();
            cabe = Restante();
        }
        size_t parte = cabe < n ? static_cast<size_t>(cabe) : n;
        // A part of kBuffer bytes or more also passes this test whenever something is buffered, so
        // the direct write below cannot overtake older bytes.
        if (FBuffer.size() + parte > kBuffer) {
            Esvaziar();
        }
        if (parte >= kBuffer) {
            if (const int codigo = sistema::GravarTudo(FSaida, dados, parte); codigo != 0) {
                Falhar(FArquivo, codigo);
            }
        } else {
            FBuffer.insert(FBuffer.end(), dados, dados + parte);
        }
        // Counts buffered bytes too, so it runs ahead of the file until Esvaziar.
        FPosicao += parte;
        dados += parte;
        n -= parte;
    }
}

// Swaps the extension of the last path component: "/c.d/a.zip" with 1 gives "/c.d/a.z01", while
// "/c.d/a" keeps its folder's dot and gives "/c.d/a.z01" as well. From 100 on the suffix simply
// grows, as in ".z100".
std::string TnSaidaSegmentada::NomeProposto(int numero) const {
    std::string base = FArquivo;
    const auto barra = base.rfind('/');
    const auto ponto = base.rfind('.');
    if (ponto != std::string::npos && (barra == std::string::npos || ponto > barra)) {
        base.resize(ponto);
    }
    char sufixo[16];
    std::snprintf(sufixo, sizeof sufixo, ".z%02d", numero);
    return base + sufixo;
}

void TnSaidaSegmentada::NovoSegmento() {
    // The copy and the rename below work on the file, so the buffered tail must be in it first.
    Esvaziar();
    const int numero = static_cast<int>(FDisco) + 1;
    std::string nome = NomeProposto(numero);
    bool abortar = false;
    if (FNovoVolume) {
        // Asked before anything is renamed: a cancel leaves this segment under its temporary name,
        // where Descartar still finds it.
        FNovoVolume(numero, nome, abortar);
    }
    if (abortar) {
        throw TnErroZip("Compactação cancelada.");
    }
    if (FDisco == 0) {
        // The first segment, now known to be one, gets its spanning
        // signature: copy it behind the 4 bytes into a new temporary, which
        // then takes the segment's name.
        intptr_t segmento = -1;
        std::string temporario;
        // Created from the accepted name, since the handler may have chosen another folder than
        // the archive's.
        if (const int codigo = sistema::CriarTemporario(nome, temporario, segmento); codigo != 0) {
            Falhar(nome, codigo);
        }
        uint8_t assinatura[4];
        const uint32_t a = registros::kAssinaturaDivisao;
        for (int i = 0; i < 4; ++i) {
            // Least significant byte first, whatever the processor's byte order.
            assinatura[i] = static_cast<uint8_t>(a >> (8 * i));
        }
        int codigo = sistema::GravarTudo(segmento, assinatura, 4);
        if (codigo == 0) {
            // With the buffer empty, FPosicao is exactly the number of bytes in the file.
            codigo = sistema::CopiarConteudo(FSaida, FPosicao, segmento);
        }
        if (codigo == 0 && FSincronizar) {
            codigo = sistema::Sincronizar(segmento);
        }
        if (codigo == 0) {
            codigo = sistema::RenomearAberto(segmento, temporario, nome);
        }
        sistema::FecharArquivo(segmento);
        if (codigo != 0) {
            // On EEXIST the name may now belong to a different file, so it is left alone.
            if (codigo != EEXIST) {
                sistema::Remover(temporario);
            }
            Falhar(nome, codigo);
        }
        // Listed before the next step can fail, so that Descartar removes it too.
        FArquivos.push_back(nome);
        // The first temporary stays open under its name and is reused, emptied, for the second
        // segment.
        codigo = sistema::Esvaziar(FSaida);
        if (codigo != 0) {
            Falhar(nome, codigo);
        }
        FDividido = true;
    } else {
        if (FSincronizar) {
            if (const int codigo = sistema::Sincronizar(FSaida); codigo != 0) {
                Falhar(nome, codigo);
            }
        }
        if (const int codigo = sistema::RenomearAberto(FSaida, FTemporario, nome); codigo != 0) {
            Falhar(nome, codigo);
        }
        sistema::FecharArquivo(FSaida);
        // Forgotten before the next temporary is made: the old descriptor is closed and the file
        // now belongs to FArquivos.
        FSaida = -1;
        FTemporario.clear();
        FArquivos.push_back(nome);
        if (const int codigo = sistema::CriarTemporario(FArquivo, FTemporario, FSaida);
            codigo != 0) {
            FSaida = -1;
            FTemporario.clear();
            Falhar(FArquivo, codigo);
        }
    }
    ++FDisco;
    FPosicao = 0;
}

void TnSaidaSegmentada::Concluir() {
    Esvaziar();
    if (FSincronizar) {
        // Synced before the rename, so the archive's name does not reach the disk ahead of its
        // content.
        if (const int codigo = sistema::Sincronizar(FSaida); codigo != 0) {
            Falhar(FArquivo, codigo);
        }
    }
    if (const int codigo = sistema::RenomearAberto(FSaida, FTemporario, FArquivo); codigo != 0) {
        Falhar(FArquivo, codigo);
    }
    sistema::FecharArquivo(FSaida);
    FSaida = -1;
    FTemporario.clear();
    FArquivos.push_back(FArquivo);
    if (FSincronizar) {
        // The rename is an entry in the folder, which needs a sync of its own to survive a power
        // loss.
        sistema::SincronizarPasta(PastaDe(FArquivo));
    }
}

// Removes the temporary and every segment already named. After a completed Concluir the destructor
// does not come here, because FSaida is -1.
void TnSaidaSegmentada::Descartar() noexcept {
    if (!FTemporario.empty()) {
        // Only while the name is still the file this object wrote.
        if (FSaida < 0 || sistema::MesmoArquivo(FSaida, FTemporario)) {
            sistema::Remover(FTemporario);
        }
        FTemporario.clear();
    }
    if (FSaida >= 0) {
        sistema::FecharArquivo(FSaida);
        FSaida = -1;
    }
    for (const auto& arquivo : FArquivos) {
        sistema::Remover(arquivo);
    }
    FArquivos.clear();
    FBuffer.clear();
}

} // namespace tn::zip
