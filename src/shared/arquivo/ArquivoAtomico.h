#pragma once
// Replacing a file so that a crash, a full disk or a power cut never leaves it
// half written: the new content goes into a temporary file in the same folder,
// is flushed to the disk and then renamed over the old one. Settings files,
// crontabs and firebird.conf are all written this way.

#include <QByteArray>
#include <QString>

namespace tn {

// Writes dados as the whole content of caminho. An existing file keeps its
// permission bits (and, where the process may, its owner and group); a new
// file is private to its owner (0600), whatever the umask. When caminho is a symbolic
// link, the file it points to is replaced and the link stays a link.
// A target that exists but may not be written (read-only) is refused.
// On failure the old file is left as it was, no temporary file remains, the
// function returns false and *erro (when given) holds a Portuguese message
// that names the file and the system's reason.
bool GravarArquivoAtomico(const QString& caminho, const QByteArray& dados, QString* erro = nullptr);

} // namespace tn
