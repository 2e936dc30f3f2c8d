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

} // namespace tn
