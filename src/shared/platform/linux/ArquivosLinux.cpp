/*
 * Identifies files by device and inode, and narrows files and folders of the running user to
 * owner-only access, silently skipping what cannot be opened.
 */
#include "shared/arquivo/Arquivos.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tn {

// stat follows links, so a link and its target give the same text; failure gives an empty one.
QString IdentidadeArquivo(const QString& caminho) {
    struct stat st {};
    if (caminho.isEmpty() || ::stat(QFile::encodeName(caminho).constData(), &st) != 0) {
        return {};
    }
    return QString::number(static_cast<qulonglong>(st.st_dev)) + QLatin1Char(':') +
           QString::number(static_cast<qulonglong>(st.st_ino));
}

namespace {

// Takes group and others' bits away from what the running user owns.
void Restringir(const QString& caminho, int tipo, mode_t modo) {
    // O_NOFOLLOW refuses a final link; check and change then share one descriptor, so a renamed
    // path cannot redirect them.
    const int fd =
        ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | tipo);
    if (fd < 0) {
        return;
    }
    struct stat st {};
    // 0644 & 0077 leaves 0044, so modo replaces the whole mode; 0400 leaves 0 and stays.
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 0077) != 0) {
        ::fchmod(fd, modo);
    }
    ::close(fd);
}

} // namespace

void FecharPastaPropria(const QString& pasta) {
    Restringir(pasta, O_DIRECTORY, 0700);
}

void TornarPrivado(const QString& arquivo) {
    Restringir(arquivo, 0, 0600);
}

} // namespace tn
