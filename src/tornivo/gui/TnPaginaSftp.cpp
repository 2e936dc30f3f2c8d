/*
 * Builds the SFTP delivery page and works out again, after each tick or text change, which fields
 * can be edited. Two inputs decide it: the copy check box and whether a private key path is given.
 * The handlers of the check box and of the edits do the same two things in the same order,
 * AplicarHabilitacao and then Alterado. The constructor finishes with one direct call, since no
 * signal has yet reported the starting state.
 */
#include "tornivo/gui/TnPaginaSftp.h"

#include "tornivo/gui/TnEditPagina.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace tn::tornivo {

namespace {

// The label has no parent here; the grid gives it to the page when it is added. The companion must
// already exist, which is why the edits are created before the layout is filled.
QLabel* Rotulo(const QString& texto, QWidget* companheiro) {
    auto* l = new QLabel(texto);
    l->setBuddy(companheiro);
    return l;
}

} // namespace

TnPaginaSftp::TnPaginaSftp(QWidget* pai) : QWidget(pai) {
    CheckBoxCopiarSftp = new QCheckBox(QStringLiteral("Copiar p/ Servidor SFTP"));
    CheckBoxCopiarSftp->setObjectName(QStringLiteral("CheckBoxCopiarSftp"));
    EditSftpHost = EditPagina("EditSftpHost", QStringLiteral("Nome ou endereço do servidor SSH"));
    EditSftpPorta = EditPagina("EditSftpPorta", QStringLiteral("Porta do servidor SSH (22)"));
    // Set before the signals are connected, so the default port does not count as an edit.
    EditSftpPorta->setText(QStringLiteral("22"));
    EditSftpDiretorio = EditPagina(
        "EditSftpDiretorio", QStringLiteral("Pasta no servidor, criada se faltar; começando "
                                            "por \"/\" a partir da raiz, senão a partir da pasta "
                                            "do usuário"));
    EditSftpUsuario = EditPagina("EditSftpUsuario", QStringLiteral("Usuário do servidor"));
    EditSftpSenha =
        EditPagina("EditSftpSenha", QStringLiteral("Senha do usuário, quando não há chave"), true);
    EditSftpChave = EditPagina("EditSftpChave",
                               QStringLiteral("Arquivo da chave privada (por exemplo "
                                              "/root/.ssh/id_ed25519); vazio: entra com a senha"));
    EditSftpSenhaChave = EditPagina(
        "EditSftpSenhaChave", QStringLiteral("Senha da chave privada; vazio se ela não tem"), true);

    // The look of the other delivery pages: the check box, then labelled
    // edits in two columns.
    auto* g = new QGridLayout(this);
    g->setContentsMargins(6, 4, 6, 4);
    g->setVerticalSpacing(3);
    g->addWidget(CheckBoxCopiarSftp, 0, 0, 1, 4);
    g->addWidget(Rotulo(QStringLiteral("Host (Nome ou IP)"), EditSftpHost), 1, 0);
    g->addWidget(EditSftpHost, 1, 1);
    g->addWidget(Rotulo(QStringLiteral("Porta"), EditSftpPorta), 1, 2);
    g->addWidget(EditSftpPorta, 1, 3);
    g->addWidget(Rotulo(QStringLiteral("Pasta"), EditSftpDiretorio), 2, 0);
    g->addWidget(EditSftpDiretorio, 2, 1);
    g->addWidget(Rotulo(QStringLiteral("Usuário"), EditSftpUsuario), 2, 2);
    g->addWidget(EditSftpUsuario, 2, 3);
    g->addWidget(Rotulo(QStringLiteral("Chave privada"), EditSftpChave), 3, 0);
    // The key path spans columns 1 to 3, the whole width beside its label.
    g->addWidget(EditSftpChave, 3, 1, 1, 3);
    g->addWidget(Rotulo(QStringLiteral("Senha"), EditSftpSenha), 4, 0);
    g->addWidget(EditSftpSenha, 4, 1);
    g->addWidget(Rotulo(QStringLiteral("Senha da chave"), EditSftpSenhaChave), 4, 2);
    g->addWidget(EditSftpSenhaChave, 4, 3);
    g->setRowStretch(5, 1);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    connect(CheckBoxCopiarSftp, &QCheckBox::toggled, this, [this] {
        AplicarHabilitacao();
        emit Alterado();
    });
    // The key path is the one edit whose text changes what is enabled; for the others the call
    // just sets the same states again. Enabling a field does not change its text, so the handler
    // cannot trigger itself.
    for (QLineEdit* e : {EditSftpHost, EditSftpPorta, EditSftpDiretorio, EditSftpUsuario,
                         EditSftpSenha, EditSftpChave, EditSftpSenhaChave}) {
        connect(e, &QLineEdit::textChanged, this, [this] {
            AplicarHabilitacao();
            emit Alterado();
        });
    }
    AplicarHabilitacao();
}

QSize TnPaginaSftp::sizeHint() const {
    return {minimumSizeHint().width(), QWidget::sizeHint().height()};
}

// Computes each state from the controls rather than switching the previous one, so it can be
// called at any time and in any order. Disabled fields keep their text, and a password typed
// earlier is still there once the key path is cleared.
void TnPaginaSftp::AplicarHabilitacao() {
    const bool ligado = CheckBoxCopiarSftp->isChecked();
    // A path of spaces alone counts as no key, leaving the password in use.
    const bool comChave = !EditSftpChave->text().trimmed().isEmpty();
    for (QLineEdit* e :
         {EditSftpHost, EditSftpPorta, EditSftpDiretorio, EditSftpUsuario, EditSftpChave}) {
        e->setEnabled(ligado);
    }
    // With the box ticked, exactly one of these two is enabled: a key path of
    // "/root/.ssh/id_ed25519" turns the password off and the passphrase on, an empty one does the
    // reverse. Unticked, both are off.
    EditSftpSenha->setEnabled(ligado && !comChave);
    EditSftpSenhaChave->setEnabled(ligado && comChave);
}

} // namespace tn::tornivo
