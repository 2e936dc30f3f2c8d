#include "tornivo/core/retencao/TnPastaLocal.h"

namespace tn::tornivo {

bool TnPastaLocal::Listar(QList<TnItemRetencao>& itens, QString& erro) {
    itens.clear();
    QList<TnPastaAberta::TnArquivo> arquivos;
    if (!FPasta.Listar(arquivos, erro)) {
        return false;
    }
    // Every archive a run makes belongs to the user running it; a file of
    // someone else under a backup's name was not made by this job.
    for (const TnPastaAberta::TnArquivo& a : arquivos) {
        itens.append({a.Nome, a.Tamanho, a.Modificado, a.Dono, !a.Proprio});
    }
    return true;
}

} // namespace tn::tornivo
