#pragma once
// Runs one outside program hidden and hands its output, line by line as it
// arrives, to a handler; gives the program's exit code. Standard output and
// standard error are read together, in the order the tool wrote them.
//
// Exit codes besides the program's own: -2 when it could not be started
// (missing, not executable), the system's error code when no pipe could be
// made, -1 when its exit status cannot be read (it died by a signal), 1223
// when the run was cancelled (the handler set abortar, or cancelar became
// true) and the program was ended with everything it had started.
//
// Blocks the calling thread until the program ends; call it from a worker
// thread to keep a window painting. cancelar may be set from any thread and
// is noticed within a few tens of milliseconds, also while the tool prints
// nothing. The handler runs on the calling thread.

#include "shared/processo/TnComando.h"

#include <QString>

#include <atomic>
#include <functional>

namespace tn {

using TnManipuladorLinha = std::function<void(const QString& linha, bool& abortar)>;

inline constexpr int TnCodigoNaoIniciou = -2;
inline constexpr int TnCodigoIlegivel = -1;
inline constexpr int TnCodigoCancelado = 1223;

// Without a handler the output is read and dropped.
int ExecutarComando(const TnComando& comando, const TnManipuladorLinha& manipulador = {},
                    const std::atomic<bool>* cancelar = nullptr);

} // namespace tn
