#pragma once
// The window's "SFTP" page: "Copiar p/ Servidor SFTP", the server, its port
// and folder, the user, and either a password or a private key file with its
// passphrase. Its controls carry the job's field names, so the window reads
// and fills them like its own; the page keeps them enabled as they apply
// (nothing without the check box, the password without a key, the
// passphrase with one) and tells the window of every edit.

#include <QWidget>

class QCheckBox;
class QLineEdit;

namespace tn::tornivo {

class TnPaginaSftp : public QWidget {
    Q_OBJECT
public:
    explicit TnPaginaSftp(QWidget* pai = nullptr);

    // Its edits share what width the window has rather than widen it: the
    // window keeps the size it had with the other pages.
    QSize sizeHint() const override;

    QCheckBox* CheckBoxCopiarSftp;
    QLineEdit* EditSftpHost;
    QLineEdit* EditSftpPorta;
    QLineEdit* EditSftpDiretorio;
    QLineEdit* EditSftpUsuario;
    QLineEdit* EditSftpSenha;
    QLineEdit* EditSftpChave;
    QLineEdit* EditSftpSenhaChave;

signals:
    void Alterado();

private:
    void AplicarHabilitacao();
};

} // namespace tn::tornivo
