/*
 * Opens a file by its path and reads it by position, turning system error codes into TnErroZip
 * with the path in the message. A handle of -1 means closed, so repeated calls of Abrir or Fechar
 * do nothing.
 */
#include "zip/TnFonteArquivo.h"

#include "zip/SistemaZip.h"
#include "zip/TnErroZip.h"

namespace tn::zip {

TnFonteArquivo::~TnFonteArquivo() {
    Fechar();
}

void TnFonteArquivo::Abrir() {
    if (FArquivo >= 0) {
        return;
    }
    if (const int codigo = sistema::AbrirLeitura(FCaminho, FArquivo); codigo != 0) {
        // Keeps the closed state after a failure, so the destructor has nothing to close.
        FArquivo = -1;
        throw TnErroZip("Não foi possível abrir o arquivo " + FCaminho + ": " +
                            sistema::TextoErro(codigo),
                        codigo);
    }
}

size_t TnFonteArquivo::Ler(uint64_t posicao, void* destino, size_t n) {
    int codigo = 0;
    const long long r = sistema::LerEm(FArquivo, posicao, destino, n, &codigo);
    if (r < 0) {
        throw TnErroZip("Não foi possível ler o arquivo " + FCaminho + ": " +
                            sistema::TextoErro(codigo),
                        codigo);
    }
    return static_cast<size_t>(r);
}

void TnFonteArquivo::Fechar() {
    if (FArquivo >= 0) {
        sistema::FecharArquivo(FArquivo);
        FArquivo = -1;
    }
}

} // namespace tn::zip
