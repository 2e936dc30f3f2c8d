/*
 * Works out the program folder on each call unless a replacement is stored; the mutex guards that
 * stored text, and the returned paths end in a slash.
 */
#include "shared/programa/Programa.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace tn {

namespace {
std::mutex gTrava;
QString gPasta;

QString ComBarra(QString p) {
    if (!p.endsWith(QLatin1Char('/'))) {
        p += QLatin1Char('/');
    }
    return p;
}
} // namespace

QString PastaPrograma() {
    {
        std::lock_guard<std::mutex> l(gTrava);
        if (!gPasta.isEmpty()) {
            return gPasta;
        }
    }
    QString dir;
    if (QCoreApplication::instance() != nullptr) {
        dir = QCoreApplication::applicationDirPath();
    } else {
        // Without an application object Qt cannot give the folder, so the Linux link to the
        // running executable is resolved.
        dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        dir = QFileInfo(dir).absolutePath();
    }
    return ComBarra(dir);
}

QString PastaTemp() {
    return PastaPrograma() + QStringLiteral("Temp/");
}

void DefinirPastaPrograma(const QString& pasta) {
    std::lock_guard<std::mutex> l(gTrava);
    // Empty must stay empty: ComBarra would turn it into "/".
    gPasta = pasta.isEmpty() ? QString() : ComBarra(QDir::cleanPath(pasta));
}

} // namespace tn
