#pragma once
// The wizard under test: real widgets on the offscreen platform, boxes
// recorded instead of shown, and a wait for the work thread.

#include "fendral/core/ApoioFendral.h"
#include "fendral/gui/TnFrmVisual1.h"
#include "shared/gui/AplicacaoTeste.h"
#include "shared/gui/CaixasGravador.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <mutex>

namespace tnt {

// Waits until the work started by the last click has ended.
inline bool Esperar(tn::fendral::TnFrmVisual1& janela, int ms = 120000) {
    QElapsedTimer t;
    t.start();
    while (janela.Ocupado() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QCoreApplication::processEvents();
    return !janela.Ocupado();
}

template <typename T> T* Filho(QWidget& janela, const char* nome) {
    return janela.findChild<T*>(QString::fromLatin1(nome));
}

} // namespace tnt
