#pragma once
// System error texts in the form users know: "Erro %d - %s", the C library's
// own text in Portuguese where the system has that translation (the package
// libc-l10n and a pt_BR locale), else its English text.

#include <QString>

namespace tn {

// The formatted text for a system error code (an errno value here).
QString TextoErroWindows(int codigo);

// The same for the calling thread's last error (errno), read first.
QString TextoUltimoErroWindows();

} // namespace tn
