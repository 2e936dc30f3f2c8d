#pragma once
// The search for a program given by bare name ("gbak", "7zz"): the program's
// own folder first, where version-matched tool copies are put, then the
// Firebird installation's bin folder, then PATH.

#include <QString>

namespace tn {

// Full path of the first executable file of that name, or the empty text.
// A name holding a "/" is returned as it stands when it is executable.
QString LocalizarPrograma(const QString& nome);

// The same search over PATH alone.
QString LocalizarNoPath(const QString& nome);

} // namespace tn
