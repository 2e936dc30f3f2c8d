#pragma once
// What the tests of the long-text box share: a run's error list of thousands
// of lines, and a hand that reads the box once it is open and presses one of
// its buttons.

#include "shared/gui/AplicacaoTeste.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QList>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <memory>

namespace tnt {

inline QString ListaErrosLonga() {
    QStringList linhas;
    for (int i = 0; i < 5000; ++i) {
        linhas << QStringLiteral("Erro ao copiar /bk/2112311530_%1.zip para /falta/: "
                                 "Arquivo ou diretório inexistente")
                      .arg(i);
    }
    return linhas.join(QStringLiteral("\r\n"));
}

// What the box showed.
struct TnCaixaVista {
    QString nome;
    QString titulo;
    QString texto;
    QList<QDialogButtonBox::StandardButton> botoes;
    int altura = 0;
};

// Reads the next modal dialog into the result once it is open, then presses
// botao (NoButton closes it). The result is filled when the dialog's modal
// loop has returned.
inline std::shared_ptr<TnCaixaVista> LerCaixaAoAbrir(QDialogButtonBox::StandardButton botao) {
    auto vista = std::make_shared<TnCaixaVista>();
    QuandoAbrir<QDialog>([vista, botao](QDialog* d) {
        vista->nome = d->objectName();
        vista->titulo = d->windowTitle();
        vista->altura = d->frameGeometry().height();
        if (auto* area = d->findChild<QPlainTextEdit*>()) {
            vista->texto = area->toPlainText();
        }
        auto* caixa = d->findChild<QDialogButtonBox*>();
        if (caixa == nullptr) {
            d->reject();
            return;
        }
        for (QAbstractButton* b : caixa->buttons()) {
            vista->botoes << caixa->standardButton(b);
        }
        if (botao == QDialogButtonBox::NoButton) {
            d->reject();
        } else {
            caixa->button(botao)->click();
        }
    });
    return vista;
}

} // namespace tnt
