/*
 * Lists the entries directly inside a folder whose raw names change when decoded to QString and
 * encoded back.
 */
#include "shared/platform/NomesIlegiveis.h"

#include <QFile>

#include <dirent.h>

#include <cstring>

namespace tn {

QStringList NomesIlegiveis(const QString& pasta) {
    QStringList nomes;
    DIR* dir = ::opendir(QFile::encodeName(pasta).constData());
    if (dir == nullptr) {
        // A folder that cannot be opened gives the same empty list as one without such names.
        return nomes;
    }
    QString base = pasta;
    if (!base.endsWith(QLatin1Char('/'))) {
        base += QLatin1Char('/');
    }
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray bruto(e->d_name, static_cast<qsizetype>(std::strlen(e->d_name)));
        const QString nome = QFile::decodeName(bruto);
        // Under UTF-8 a lone byte 0xE9 decodes to U+FFFD, which encodes back as three bytes, so
        // the two differ.
        if (QFile::encodeName(nome) != bruto) {
            nomes << base + nome;
        }
    }
    ::closedir(dir);
    return nomes;
}

} // namespace tn
