#pragma once
// The wizard under test: real widgets on the offscreen platform, boxes
// recorded instead of shown, and a wait for the work thread.

#include "fendral/core/ApoioFendral.h"
#include "fendral/gui/TnCaixas.h"
#include "fendral/gui/TnFrmVisual1.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <mutex>

namespace tnt {

inline QApplication& App() {
    static int argc = 1;
    static char nome[] = "fendral_gui_tests";
    static char* argv[] = {nome, nullptr};
    // Never destroyed: at exit Qt's own globals may already be gone.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

struct CaixasGravador : tn::fendral::TnCaixas {
    QStringList informacoes;
    QStringList avisos;
    QStringList erros;
    void Informar(QWidget*, const QString& t) override { informacoes << t; }
    void Avisar(QWidget*, const QString& t) override { avisos << t; }
    void MostrarErro(QWidget*, const QString& t) override { erros << t; }
    void Limpar() {
        informacoes.clear();
        avisos.clear();
        erros.clear();
    }
};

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
