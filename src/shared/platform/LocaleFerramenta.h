#pragma once
// The text encoding a console tool reads its arguments in. Paths go to the
// tools as UTF-8; Firebird's tools convert a file name through the locale's
// character set, so under an unusable or non-UTF-8 locale (LANG unset, "C",
// or a locale that was never generated) a path with "ç" or "ã" fails with
// "Cannot transliterate character between character sets".

#include <QList>
#include <QPair>
#include <QString>

namespace tn {

// The variables to add to a tool's environment so that it reads UTF-8
// arguments; empty when the inherited locale already does.
QList<QPair<QString, QString>> AmbienteUtf8Ferramenta();

// The same for this process, whose Firebird client library converts a
// database path through the process's locale: switches the character
// classes to UTF-8 when the current locale cannot read it. Call once at
// start, after the application object has set the locale up.
void GarantirLocaleUtf8();

} // namespace tn
