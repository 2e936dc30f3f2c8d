#pragma once
// One database row of the job: server, port, database, user and password.
// The password of a row that was loaded or saved is not left as plain text in
// its edit: the edit holds as many "*" as the password has characters and the
// row keeps the password itself (hidden). Whatever the user types into the
// edit from then on is the password again (shown).

#include "tornivo/core/trabalho/TnDadosBase.h"

#include <QString>
#include <QWidget>

class QLineEdit;

namespace tn::tornivo {

class TfraFbBase : public QWidget {
    Q_OBJECT
public:
    explicit TfraFbBase(QWidget* parent = nullptr);

    // Connection text; with AComSenha the real password, hidden or not.
    QString AsText(bool AComSenha) const;

    // Puts the real password back into the edit (when hidden).
    void MostrarSenha();
    // Replaces the edit's text by mask characters and keeps the password.
    // Only after a load or MostrarSenha: hiding twice would take the mask
    // characters for the password.
    void OcultarSenha();
    bool SenhaOculta() const { return !FSenha.isEmpty(); }

    // The row's values with its real password.
    TnDadosBase Dados() const;
    // Fills the edits as a user would (each edit's change event fires).
    void DefinirDados(const TnDadosBase& dados);

    QSize sizeHint() const override;

    QLineEdit* EditServidor;
    QLineEdit* EditPorta;
    QLineEdit* EditBase;
    QLineEdit* EditUser;
    QLineEdit* EditSenha;

signals:
    // An edit of the row changed: the job differs from its file.
    void Alterado();

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void EditServidorChange();
    void EditSenhaChange();

private:
    QLineEdit* CriarEdit(const char* nome, const QString& dica, const QString& texto);
    void Posicionar();

    QString FSenha;
};

} // namespace tn::tornivo
