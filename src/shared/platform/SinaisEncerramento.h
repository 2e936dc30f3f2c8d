#pragma once
// The program's own answer to SIGTERM and SIGINT (a shutdown, a Ctrl+C): the
// signal becomes a call on the thread that runs the Qt event loop, so the
// program ends between steps, never inside one (a file half moved). The
// Firebird client installs handlers of its own when it attaches a database,
// which would swallow both signals; RestaurarSinaisEncerramento puts ours
// back after each attach.

#include <functional>

class QObject;

namespace tn {

// Installs the handlers; aoReceber gets the signal's number on the thread of
// dono (which must live as long as the handlers are wanted). False when the
// system refused.
bool InstalarSinaisEncerramento(QObject* dono, std::function<void(int)> aoReceber);

// Our handlers again, where a library replaced them. Nothing before
// InstalarSinaisEncerramento.
void RestaurarSinaisEncerramento();

} // namespace tn
