#pragma once
// Runs one outside program hidden and gives what a console window would
// show of its output (standard output and standard error together, progress
// lines redrawn with a bare CR collapsed as the console does), with its exit
// code. Exit codes as ExecutarComando gives them, except that a program
// that cannot be started gives -1 and an empty text.
//
// Blocks the calling thread; cancelar may be set from any thread and ends
// the program with everything it started (exit code 1223, the text read so
// far). aoReceber, when given, sees each piece of raw text as it arrives,
// so a window can show progress while the tool runs.

#include "shared/processo/TnComando.h"

#include <QString>

#include <atomic>
#include <functional>

namespace tn {

struct TnCaptura {
    int codigo = -1;
    QString texto;
};

TnCaptura ExecutarCapturando(const TnComando& comando, const std::atomic<bool>* cancelar = nullptr,
                             const std::function<void(const QString& pedaco)>& aoReceber = {});

} // namespace tn
