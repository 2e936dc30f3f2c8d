/*
 * Finds the Firebird root directory: the FIREBIRD variable wins, then /opt/firebird/, then the
 * last directory by name under the system library path that holds a firebird.conf. A path found
 * ends in a slash; an empty string means none was found.
 */
#include "fendral/core/provisorio/Provisorio.h"
#include <QDir>
#include <QFileInfo>
#include <QStringList>
namespace tn::provisorio {
QString DiretorioFirebird() {
    QString v = qEnvironmentVariable("FIREBIRD");
    if (!v.isEmpty()) return v.endsWith('/') ? v : v + '/';
    if (QFileInfo::exists("/opt/firebird/")) return "/opt/firebird/";
    const QString base = "/usr/lib/x86_64-linux-gnu/firebird/";
    QStringList d = QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (qsizetype i = d.size() - 1; i >= 0; --i)
        if (QFileInfo::exists(base + d[i] + "/firebird.conf")) return base + d[i] + "/";
    return {};
}
}
