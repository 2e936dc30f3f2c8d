/*
 * Streams the file through a SHA-256 hasher and returns 32 raw bytes, even for an empty file.
 */
#include "shared/arquivo/SomaArquivo.h"

#include <QCryptographicHash>
#include <QFile>

namespace tn {

QByteArray SomaArquivo(const QString& caminho) {
    QFile f(caminho);
    QCryptographicHash soma(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !soma.addData(&f)) {
        return {};
    }
    return soma.result();
}

} // namespace tn
