#pragma once
// Work off a window's thread reaches the window by running a piece of code
// on the thread that owns it and waiting for it, so the worker never touches
// a widget itself.

#include <QObject>

#include <functional>

namespace tn {

// Runs f on dono's thread: at once when that is the calling thread, else
// queued there while the caller waits for it to finish.
void ExecutarNaThreadDe(QObject& dono, const std::function<void()>& f);

} // namespace tn
