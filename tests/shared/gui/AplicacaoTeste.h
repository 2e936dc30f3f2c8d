#pragma once
// What a test program of windows needs: its one QApplication (offscreen
// platform) and a hand that answers a modal dialog once it is open.

#include <QApplication>
#include <QTimer>

#include <functional>

namespace tnt {

// The test program's QApplication: the one there is, else one made now and
// never destroyed (at exit Qt's own globals may already be gone).
inline QApplication& App() {
    if (auto* existente = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return *existente;
    }
    static int argc = 1;
    static char nome[] = "tn_gui_tests";
    static char* argv[] = {nome, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Calls f with the modal dialog of type D once it is open (the caller then
// enters the dialog's modal loop).
template <class D> void QuandoAbrir(std::function<void(D*)> f) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, f] {
        if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            f(d);
        }
    });
    timer->start();
}

} // namespace tnt
