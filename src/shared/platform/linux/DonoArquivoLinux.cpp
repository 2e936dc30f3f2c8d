#include "shared/platform/DonoArquivo.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace tn {

bool CopiarDonoEModo(const QString& modelo, const QString& alvo) {
    const QByteArray de = QFile::encodeName(modelo);
    const QByteArray para = QFile::encodeName(alvo);
    struct stat m {};
    struct stat a {};
    if (::stat(de.constData(), &m) != 0 || ::stat(para.constData(), &a) != 0) {
        return false;
    }
    bool ok = true;
    if ((m.st_uid != a.st_uid || m.st_gid != a.st_gid) &&
        ::chown(para.constData(), m.st_uid, m.st_gid) != 0) {
        // Not root: the group may still be one of ours.
        const bool grupo = m.st_gid == a.st_gid ||
                           ::chown(para.constData(), static_cast<uid_t>(-1), m.st_gid) == 0;
        ok = grupo && m.st_uid == a.st_uid;
    }
    // After chown: changing the owner clears set-id bits, not these.
    if (::chmod(para.constData(), m.st_mode & 07777) != 0) {
        ok = false;
    }
    return ok;
}

} // namespace tn
