#include "fendral/core/provisorio/Provisorio.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
namespace tn::provisorio {
bool CopiarArquivo(const QString& origem, const QString& destino, bool falharSeExistir) {
    const int in = ::open(QFile::encodeName(origem).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st {};
    fstat(in, &st);
    const int out = ::open(QFile::encodeName(destino).constData(),
                           O_WRONLY | O_CREAT | O_CLOEXEC | (falharSeExistir ? O_EXCL : O_TRUNC),
                           st.st_mode & 07777);
    if (out < 0) { const int e = errno; ::close(in); errno = e; return false; }
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0 || ::write(out, buf, size_t(n)) != n) { const int e = errno; ::close(in); ::close(out); errno = e; return false; }
    }
    ::close(in);
    if (::close(out) != 0) return false;
    return true;
}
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
QString Envolver(const QString& antes, const QString& texto, const QString& depois) {
    return texto.isEmpty() ? QString() : antes + texto + depois;
}
QStringList ListarArquivos(const QString& pasta) {
    QStringList r;
    for (const QFileInfo& i : QDir(pasta).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted))
        r << i.absoluteFilePath();
    return r;
}
}
