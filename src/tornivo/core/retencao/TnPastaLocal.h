#pragma once
// A destination folder as a place retention lists and prunes: its regular
// files are listed, those of another user marked as not the job's, and only
// the user's own are removed, by name within the folder opened once (see
// TnPastaAberta), so a link under a backup's name is never followed.

#include "shared/arquivo/TnPastaAberta.h"
#include "tornivo/core/retencao/TnPastaRetencao.h"

namespace tn::tornivo {

class TnPastaLocal : public TnPastaRetencao {
public:
    explicit TnPastaLocal(const QString& caminho) : FPasta(caminho) {}

    QString Descricao() const override { return FPasta.Caminho(); }
    bool Listar(QList<TnItemRetencao>& itens, QString& erro) override;
    bool Remover(const QString& nome, QString& erro) override { return FPasta.Remover(nome, erro); }

private:
    TnPastaAberta FPasta;
};

} // namespace tn::tornivo
