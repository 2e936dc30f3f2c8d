/*
 * Shows one database connection as five edits in a row and converts between them and a
 * TnDadosBase. The password has two places: the edit while it is shown, FSenha while it is hidden
 * behind mask characters. Any change to the password edit empties FSenha, and so the methods that
 * hide and show it depend on the order of their steps. Changes in the edits reach the owner
 * through Alterado.
 */
#include "tornivo/gui/TfraFbBase.h"

#include <QLineEdit>
#include <QResizeEvent>

namespace tn::tornivo {

namespace {
// The row's own size; the database edit takes what the row gains beyond it,
// user and password stay at the right edge.
constexpr int kLargura = 605;
constexpr int kAltura = 21;
constexpr QChar kMascara = QLatin1Char('*');
} // namespace

TfraFbBase::TfraFbBase(QWidget* parent) : QWidget(parent) {
    const TnDadosBase padrao = TnDadosBase::Padrao();
    // Created in tab order.
    EditServidor = CriarEdit("EditServidor", QStringLiteral("Servidor"), padrao.EditServidor);
    EditPorta = CriarEdit("EditPorta", QStringLiteral("Porta"), padrao.EditPorta);
    EditBase = CriarEdit("EditBase", QStringLiteral("base"), padrao.EditBase);
    EditUser = CriarEdit("EditUser", QStringLiteral("Usuário"), padrao.EditUser);
    EditSenha = CriarEdit("EditSenha", QStringLiteral("Senha"), padrao.EditSenha);
    EditSenha->setEchoMode(QLineEdit::Password);

    // Connected after the edits got their default texts, so building a row does not report a
    // change. The password has its own slot because it must also drop FSenha.
    for (QLineEdit* e : {EditServidor, EditPorta, EditBase, EditUser}) {
        connect(e, &QLineEdit::textChanged, this, &TfraFbBase::EditServidorChange);
    }
    connect(EditSenha, &QLineEdit::textChanged, this, &TfraFbBase::EditSenhaChange);

    setFixedHeight(kAltura);
    resize(kLargura, kAltura);
    // A widget not yet shown gets its resize event later, so the first layout is done by hand.
    Posicionar();
}

QLineEdit* TfraFbBase::CriarEdit(const char* nome, const QString& dica, const QString& texto) {
    auto* e = new QLineEdit(texto, this);
    e->setObjectName(QString::fromLatin1(nome));
    e->setToolTip(dica);
    return e;
}

QSize TfraFbBase::sizeHint() const {
    return {kLargura, kAltura};
}

void TfraFbBase::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Posicionar();
}

void TfraFbBase::Posicionar() {
    // A row 705 wide has 100 extra: the database edit grows from 305 to 405, and the user edit
    // moves from 472 to 572. Below 605 nothing shrinks.
    const int extra = std::max(0, width() - kLargura);
    EditServidor->setGeometry(0, 0, 81, kAltura);
    EditPorta->setGeometry(88, 0, 65, kAltura);
    EditBase->setGeometry(160, 0, 305 + extra, kAltura);
    EditUser->setGeometry(472 + extra, 0, 73, kAltura);
    EditSenha->setGeometry(552 + extra, 0, 49, kAltura);
}

QString TfraFbBase::AsText(bool AComSenha) const {
    return Dados().AsText(AComSenha);
}

TnDadosBase TfraFbBase::Dados() const {
    TnDadosBase d;
    d.EditServidor = EditServidor->text();
    d.EditPorta = EditPorta->text();
    d.EditBase = EditBase->text();
    d.EditUser = EditUser->text();
    // With FSenha filled the edit holds only mask characters, which must not reach a connection or
    // a file.
    d.EditSenha = FSenha.isEmpty() ? EditSenha->text() : FSenha;
    return d;
}

void TfraFbBase::DefinirDados(const TnDadosBase& dados) {
    EditServidor->setText(dados.EditServidor);
    EditPorta->setText(dados.EditPorta);
    EditBase->setText(dados.EditBase);
    EditUser->setText(dados.EditUser);
    EditSenha->setText(dados.EditSenha);
}

void TfraFbBase::OcultarSenha() {
    const QString senha = EditSenha->text();
    // The text first: its change event empties FSenha, which must end up
    // holding the password.
    EditSenha->setText(QString(senha.size(), kMascara));
    FSenha = senha;
}

void TfraFbBase::MostrarSenha() {
    if (!FSenha.isEmpty()) {
        // A copy is needed, since setText leads to EditSenhaChange, which empties FSenha.
        const QString senha = FSenha;
        EditSenha->setText(senha);
        // Still needed when the password itself equals the mask, such as "***": setText then
        // changes nothing and no change event clears it.
        FSenha.clear();
    }
}

void TfraFbBase::EditServidorChange() {
    emit Alterado();
}

void TfraFbBase::EditSenhaChange() {
    emit Alterado();
    FSenha.clear();
}

} // namespace tn::tornivo
