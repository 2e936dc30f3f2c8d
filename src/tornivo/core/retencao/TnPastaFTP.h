#pragma once
// The job's FTP folder as a place retention lists and prunes, over the same
// session the upload uses (one connection, opened by the first listing).
// The listing is MLSD, which tells files from folders and gives sizes,
// modification times and owners; a server without it is listed by LIST in
// the Unix long form, and one that gives neither by NLST, names only.

#include "tornivo/core/entrega/EnviarFTP.h"
#include "tornivo/core/retencao/TnPastaRetencao.h"

#include <memory>

namespace tn::tornivo {

class TnClienteFTP;

class TnPastaFTP : public TnPastaRetencao {
public:
    explicit TnPastaFTP(TnConfigFTP config);
    ~TnPastaFTP() override;

    QString Descricao() const override;
    bool Listar(QList<TnItemRetencao>& itens, QString& erro) override;
    bool Remover(const QString& nome, QString& erro) override;
    // MLSD (unix.uid, unix.owner) and LIST may tell each file's owner.
    bool DonosPelaListagem() const override { return true; }

    // The files of an MLSD listing (type=file), with size, time (modify= is
    // UTC) and owner where the server gave them.
    static QList<TnItemRetencao> LerMlsd(const QByteArray& listagem);

private:
    bool Conectar(QString& erro);

    TnConfigFTP FConfig;
    std::unique_ptr<TnClienteFTP> FCliente;
};

} // namespace tn::tornivo
