/*
 * Shows a text in a modal box and turns what the user does into one QMessageBox::StandardButton.
 * MostrarCaixa settles the title and the line breaks, keeps the arrow cursor up while the box is
 * open, and picks QMessageBox or the scrolling dialog by the length of the text. Either way, a box
 * that ends without a button press answers escape.
 */
#include "shared/gui/CaixaMensagem.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace tn {

namespace {

// A busy cursor over a box the user must read would say "wait" where the
// program waits for them.
class TnCursorNormal {
public:
    // QApplication keeps override cursors on a stack: the arrow is pushed only over an existing
    // one, and the destructor's pop brings that one back.
    TnCursorNormal() : FHavia(QApplication::overrideCursor() != nullptr) {
        if (FHavia) {
            QApplication::setOverrideCursor(Qt::ArrowCursor);
        }
    }
    ~TnCursorNormal() {
        if (FHavia) {
            QApplication::restoreOverrideCursor();
        }
    }
    TnCursorNormal(const TnCursorNormal&) = delete;
    TnCursorNormal& operator=(const TnCursorNormal&) = delete;

private:
    bool FHavia;
};

// The long text in a box that scrolls, with the same buttons and answers as
// the message box it stands for; closing it gives the escape answer.
QMessageBox::StandardButton CaixaRolavel(QWidget* pai, const QString& titulo, const QString& texto,
                                         QMessageBox::StandardButtons botoes,
                                         QMessageBox::StandardButton padrao,
                                         QMessageBox::StandardButton escape) {
    QDialog caixa(pai);
    caixa.setObjectName(QStringLiteral("CaixaTextoLongo"));
    caixa.setWindowTitle(titulo);
    auto* layout = new QVBoxLayout(&caixa);
    auto* area = new QPlainTextEdit(&caixa);
    area->setReadOnly(true);
    area->setPlainText(texto);
    area->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(area);
    // Same numbers in both enumerations.
    auto* caixaBotoes =
        new QDialogButtonBox(QDialogButtonBox::StandardButtons(static_cast<int>(botoes)), &caixa);
    layout->addWidget(caixaBotoes);
    // Holds escape until a button is clicked, so closing the dialog by other means needs no
    // handler.
    QMessageBox::StandardButton resposta = escape;
    QObject::connect(caixaBotoes, &QDialogButtonBox::clicked, &caixa, [&](QAbstractButton* b) {
        // The answer travels in resposta, not in the dialog's result, so accept() serves for a No
        // or Cancel button too.
        resposta = static_cast<QMessageBox::StandardButton>(caixaBotoes->standardButton(b));
        caixa.accept();
    });
    // Null when padrao is not among botoes; the dialog then opens without a chosen default.
    if (QPushButton* b = caixaBotoes->button(
            static_cast<QDialogButtonBox::StandardButton>(static_cast<int>(padrao)))) {
        b->setDefault(true);
        b->setFocus();
    }
    const QScreen* tela = pai != nullptr && pai->screen() != nullptr
                              ? pai->screen()
                              : QGuiApplication::primaryScreen();
    const QSize disponivel = tela != nullptr ? tela->availableSize() : QSize(1024, 768);
    // Two thirds of the free screen, at most 900 wide: 1920 x 1040 gives 900 x 693.
    caixa.resize(std::min(disponivel.width() * 2 / 3, 900), disponivel.height() * 2 / 3);
    caixa.exec();
    return resposta;
}

} // namespace

// 2000 characters or 24 breaks still fit a message box. MostrarCaixa asks after CR LF has become
// LF; a text still holding CR LF counts one character more for each break.
bool TextoLongoParaCaixa(const QString& texto) {
    return texto.size() > 2000 || texto.count(QLatin1Char('\n')) >= 25;
}

QMessageBox::StandardButton MostrarCaixa(QWidget* pai, QMessageBox::Icon icone,
                                         const QString& titulo, const QString& texto,
                                         QMessageBox::StandardButtons botoes,
                                         QMessageBox::StandardButton padrao,
                                         QMessageBox::StandardButton escape) {
    const QString tituloCaixa = titulo.isEmpty() ? QApplication::applicationDisplayName() : titulo;
    QString textoCaixa = texto;
    textoCaixa.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A named local, so that it lasts until the box has closed, on both return paths.
    TnCursorNormal cursor;
    if (TextoLongoParaCaixa(textoCaixa)) {
        return CaixaRolavel(pai, tituloCaixa, textoCaixa, botoes, padrao, escape);
    }
    QMessageBox caixa(icone, tituloCaixa, textoCaixa, botoes, pai);
    caixa.setDefaultButton(padrao);
    caixa.setEscapeButton(escape);
    caixa.exec();
    QAbstractButton* clicado = caixa.clickedButton();
    return clicado != nullptr ? caixa.standardButton(clicado) : escape;
}

} // namespace tn
