#pragma once
// What a file must show before it may take a live database's place: the
// header page of a Firebird database (type, page size, an on-disk structure
// of Firebird's own) and a length of whole pages. A file that a killed gbak
// left, or any other file, fails.

#include <QString>

namespace tn {

// True when caminho holds a complete-looking Firebird database; false with
// the reason in *motivo (Portuguese) otherwise.
bool ArquivoBaseCompleto(const QString& caminho, QString* motivo = nullptr);

} // namespace tn
