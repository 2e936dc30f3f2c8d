/*
 * Installs a display function that hands its text to caixas.Mensagem on the thread that owns the
 * window, or qApp when there is none.
 */
#include "shared/gui/ExibidorCaixa.h"

#include "shared/gui/TnCaixas.h"
#include "shared/programa/Mensagem.h"
#include "shared/programa/NaThread.h"

#include <QApplication>
#include <QWidget>

namespace tn {

void ExibirMensagensEmCaixa(TnCaixas& caixas, QWidget* janela) {
    DefinirExibidor([&caixas, janela](const QString& texto) {
        QObject& dono = janela != nullptr ? static_cast<QObject&>(*janela) : *qApp;
        ExecutarNaThreadDe(dono, [&] { caixas.Mensagem(janela, QString(), texto); });
    });
}

} // namespace tn
