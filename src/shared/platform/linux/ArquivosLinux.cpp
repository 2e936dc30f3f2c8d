#include "shared/arquivo/Arquivos.h"

#include <QFile>

#include <sys/stat.h>

namespace tn {

QString IdentidadeArquivo(const QString& caminho) {
    struct stat st {};
    if (caminho.isEmpty() || ::stat(QFile::encodeName(caminho).constData(), &st) != 0) {
        return {};
    }
    return QString::number(static_cast<qulonglong>(st.st_dev)) + QLatin1Char(':') +
           QString::number(static_cast<qulonglong>(st.st_ino));
}

} // namespace tn
