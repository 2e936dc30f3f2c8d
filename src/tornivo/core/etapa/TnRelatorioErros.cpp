/*
 * Builds the error text line by line, and clears it together with the cancel mark.
 */
#include "tornivo/core/etapa/TnRelatorioErros.h"

#include "shared/texto/Texto.h"

namespace tn::tornivo {

void TnRelatorioErros::Adicionar(const QString& linha) {
    AdicionarTexto(FTexto, linha, Separador());
}

void TnRelatorioErros::Limpar() {
    FTexto.clear();
    FCancelamentoRegistrado = false;
}

} // namespace tn::tornivo
