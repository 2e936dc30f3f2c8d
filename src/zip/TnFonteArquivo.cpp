#include "zip/TnFonteArquivo.h"

#include "zip/TnErroZip.h"
#include "zip/SistemaZip.h"

namespace tn {

FonteArquivo::~FonteArquivo() {
    Fechar();
}

void FonteArquivo::Abrir() {
    if (FArquivo >= 0) {
        return;
    }
    if (const int codigo = sistema_zip::AbrirLeitura(FCaminho, FArquivo); codigo != 0) {
        FArquivo = -1;
        throw ErroZip("Não foi possível abrir o arquivo " + FCaminho + ": " +
                          sistema_zip::TextoErro(codigo),
                      codigo);
    }
}

size_t FonteArquivo::Ler(uint64_t posicao, void* destino, size_t n) {
    int codigo = 0;
    const long long r = sistema_zip::LerEm(FArquivo, posicao, destino, n, &codigo);
    if (r < 0) {
        throw ErroZip("Não foi possível ler o arquivo " + FCaminho + ": " +
                          sistema_zip::TextoErro(codigo),
                      codigo);
    }
    return static_cast<size_t>(r);
}

void FonteArquivo::Fechar() {
    if (FArquivo >= 0) {
        sistema_zip::FecharArquivo(FArquivo);
        FArquivo = -1;
    }
}

} // namespace tn
