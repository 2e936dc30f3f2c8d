#pragma once
// The job's SFTP folder as a place retention lists and prunes. One session
// serves the listing and the removals that follow it; a removal is refused
// for a name the last listing did not give as a file.

#include "tornivo/core/entrega/EnviarSFTP.h"
#include "tornivo/core/retencao/TnPastaRetencao.h"

#include <QSet>

#include <memory>

namespace tn::tornivo {

class TnPastaRetencaoSFTP : public TnPastaRetencao {
public:
    explicit TnPastaRetencaoSFTP(TnConfigSFTP config);
    ~TnPastaRetencaoSFTP() override;

    QString Descricao() const override;
    bool Listar(QList<TnItemRetencao>& itens, QString& erro) override;
    bool Remover(const QString& nome, QString& erro) override;
    // The long listing names each file's owner.
    bool DonosPelaListagem() const override { return true; }

private:
    // The session, connected on first use; false with the reason.
    bool Sessao(QString& erro);

    TnConfigSFTP FConfig;
    std::unique_ptr<TnClienteSFTP> FCliente;
    QSet<QString> FListados;
};

} // namespace tn::tornivo
