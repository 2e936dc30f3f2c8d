/*
 * Passes notices and notes on to the writer and the host, and keeps the notes and gbak's non-empty
 * lines in the context for the whole run.
 */
#include "tornivo/core/etapa/TnContextoEtapa.h"

#include "shared/texto/Texto.h"

namespace tn::tornivo {

void TnContextoEtapa::GravarAviso(const QString& titulo, const QString& mensagem) const {
    if (FGravarAviso) {
        FGravarAviso(titulo, mensagem);
    }
}

void TnContextoEtapa::Nota(const QString& texto) {
    FNotas << texto;
    FHost.Nota(texto);
}

void TnContextoEtapa::LinhaSaidaGbak(const QString& linha) {
    if (!linha.isEmpty()) {
        AdicionarTexto(FLogGBak, linha, TnRelatorioErros::Separador());
    }
}

} // namespace tn::tornivo
