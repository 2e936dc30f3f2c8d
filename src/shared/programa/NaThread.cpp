/*
 * Calls directly when already on the owner's thread, because a blocking queued call there would
 * deadlock.
 */
#include "shared/programa/NaThread.h"

#include <QMetaObject>
#include <QThread>

namespace tn {

void ExecutarNaThreadDe(QObject& dono, const std::function<void()>& f) {
    if (QThread::currentThread() == dono.thread()) {
        f();
    } else {
        QMetaObject::invokeMethod(&dono, f, Qt::BlockingQueuedConnection);
    }
}

} // namespace tn
