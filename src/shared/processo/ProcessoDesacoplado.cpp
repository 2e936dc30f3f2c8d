/*
 * Starts programs that may go on running after the call returns. Both start functions first look
 * for a replacement starter in gIniciador, guarded by gTrava, and use QProcess only when there is
 * none.
 */
#include "shared/processo/ProcessoDesacoplado.h"

#include <QProcess>

#include <mutex>

namespace tn {

namespace {
std::mutex gTrava;
TnIniciador gIniciador;
} // namespace

namespace {

// Returns a copy, so the starter is called after the lock is released and may itself call
// DefinirIniciadorDesacoplado without a deadlock.
TnIniciador IniciadorDefinido() {
    std::lock_guard<std::mutex> l(gTrava);
    return gIniciador;
}

} // namespace

bool IniciarDesacoplado(const QString& programa, const QStringList& argumentos) {
    if (const TnIniciador iniciador = IniciadorDefinido()) {
        return iniciador(programa, argumentos);
    }
    return QProcess::startDetached(programa, argumentos);
}

bool IniciarConferindo(const QString& programa, const QStringList& argumentos, int esperaMs) {
    if (const TnIniciador iniciador = IniciadorDefinido()) {
        return iniciador(programa, argumentos);
    }
    // On the heap because the object must outlive this call when the program is still running
    // after the wait. Its deletion then depends on this thread's event loop.
    auto* processo = new QProcess;
    processo->setProgram(programa);
    processo->setArguments(argumentos);
    processo->setStandardOutputFile(QProcess::nullDevice());
    processo->setStandardErrorFile(QProcess::nullDevice());
    processo->start();
    if (!processo->waitForStarted()) {
        delete processo;
        return false;
    }
    // False here also means that the time ran out, which is the case left to run below.
    if (processo->waitForFinished(esperaMs)) {
        const bool ok = processo->exitStatus() == QProcess::NormalExit && processo->exitCode() == 0;
        delete processo;
        return ok;
    }
    // Still running (an opener that waits for the browser): it is let go,
    // deleting it would end it; it is reaped when it ends.
    QObject::connect(processo, &QProcess::finished, processo, &QObject::deleteLater);
    return true;
}

void DefinirIniciadorDesacoplado(TnIniciador iniciador) {
    std::lock_guard<std::mutex> l(gTrava);
    gIniciador = std::move(iniciador);
}

} // namespace tn
