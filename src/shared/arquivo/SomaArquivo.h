#pragma once
// The SHA-256 of a file's bytes, to show that a file was left as it was.

#include <QByteArray>
#include <QString>

namespace tn {

// Empty when the file cannot be read.
QByteArray SomaArquivo(const QString& caminho);

} // namespace tn
