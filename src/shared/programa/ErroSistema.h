#pragma once
// System error texts in the form users know: "Windows Erro %d - %s".

#include <QString>

namespace tn {

// The formatted text for a system error code (an errno value here).
QString TextoErroWindows(int codigo);

// The same for the calling thread's last error (errno), read first.
QString TextoUltimoErroWindows();

} // namespace tn
