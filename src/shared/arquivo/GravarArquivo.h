#pragma once
// Writes a whole text file, such as the batch file of the 7-Zip run.

#include <QString>

namespace tn {

// Writes texto (8-bit, the system code page: UTF-8 here; no byte-order mark,
// nothing added) as the whole content of nome. An empty nome writes a new
// file PastaTemp() + "GravarArquivo" + yymmddhhnnsszzz + ".txt". Skips the
// write silently when the file exists and sobrescrever is off, or when it is
// read-only. Missing folders are created. The content is replaced at once,
// so a failed write leaves the previous file as it was; the failure is raised
// as tn::TnErro with the system's text.
void GravarArquivo(const QString& texto, const QString& nome, bool sobrescrever);

} // namespace tn
