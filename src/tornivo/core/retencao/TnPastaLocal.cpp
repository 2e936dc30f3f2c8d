#include "tornivo/core/retencao/TnPastaLocal.h"

namespace tn::tornivo {

bool TnPastaLocal::Listar(QList<TnItemRetencao>& itens, QString& erro) {
    itens.clear();
    QList<TnPastaAberta::TnArquivo> arquivos;
    if (!FPasta.Listar(arquivos, erro)) {
        return false;
    }
    for (const TnPastaAberta::TnArquivo& a : arquivos) {
        itens.append({a.Nome, a.Tamanho, a.Modificado});
    }
    return true;
}

} // namespace tn::tornivo
