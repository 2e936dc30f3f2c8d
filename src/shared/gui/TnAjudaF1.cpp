#include "shared/gui/TnAjudaF1.h"

#include "shared/platform/Ajuda.h"
#include "shared/programa/Mensagem.h"
#include "shared/programa/TnErro.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace tn {

TnAjudaF1::TnAjudaF1(QWidget* janela, const QString& topico,
                     std::function<void(const QString&)> mostrarErro)
    : QObject(janela), FJanela(janela), FTopico(topico), FMostrarErro(std::move(mostrarErro)) {
    // The application sees the key before the focused control, which may
    // be an edit that would swallow it.
    qApp->installEventFilter(this);
}

void TnAjudaF1::Mostrar() {
    try {
        MostrarAjuda(FTopico);
    } catch (const TnErro& e) {
        // Never silent: without a box of the window's own, the shared
        // message display still tells the user.
        if (FMostrarErro) {
            FMostrarErro(e.Mensagem());
        } else {
            ExibirMensagem(e.Mensagem());
        }
    }
}

bool TnAjudaF1::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(evento)->key() == Qt::Key_F1) {
        auto* w = qobject_cast<QWidget*>(objeto);
        if (w != nullptr && w->window() == FJanela) {
            Mostrar();
            return true;
        }
    }
    return QObject::eventFilter(objeto, evento);
}

} // namespace tn
