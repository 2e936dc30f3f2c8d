// The folder is reached through its descriptor (openat, renameat, and
// /proc/self/fd/<n> for a child that inherits it), never again by its name, which other users
// may change when they may write the parent folder.
#include "shared/arquivo/ArquivoExclusivo.h"
#include "shared/arquivo/TnPastaAoLado.h"
#include "shared/programa/ErroSistema.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tn {

namespace {

QString PastaDe(const QString& caminho) {
    const qsizetype barra = caminho.lastIndexOf(QLatin1Char('/'));
    if (barra < 0) {
        return QStringLiteral(".");
    }
    return barra == 0 ? QStringLiteral("/") : caminho.left(barra);
}

void SincronizarDescritor(int fd) {
    if (fd >= 0) {
        ::fsync(fd);
    }
}

bool Falhar(QString* erro, const QString& caminho, int codigo) {
    if (erro != nullptr) {
        *erro = QStringLiteral("Não foi possível criar \"%1\": %2")
                    .arg(caminho, TextoErroWindows(codigo));
    }
    return false;
}

// Empties a folder held by fd; folders in it (a program's own) go too.
void Esvaziar(int fd) {
    const int copia = ::dup(fd);
    if (copia < 0) {
        return;
    }
    DIR* dir = ::fdopendir(copia);
    if (dir == nullptr) {
        ::close(copia);
        return;
    }
    ::rewinddir(dir);
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray nome(e->d_name);
        if (nome == "." || nome == "..") {
            continue;
        }
        if (::unlinkat(fd, nome.constData(), 0) != 0 && errno == EISDIR) {
            const int sub =
                ::openat(fd, nome.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                Esvaziar(sub);
                ::close(sub);
            }
            ::unlinkat(fd, nome.constData(), AT_REMOVEDIR);
        }
    }
    ::closedir(dir);
}

bool Vazia(int fd) {
    const int copia = ::dup(fd);
    DIR* dir = copia < 0 ? nullptr : ::fdopendir(copia);
    if (dir == nullptr) {
        if (copia >= 0) {
            ::close(copia);
        }
        return false;
    }
    bool vazia = true;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
            vazia = false;
            break;
        }
    }
    ::closedir(dir);
    return vazia;
}

} // namespace

TnPastaAoLado::TnPastaAoLado(const QString& nomeFinal) {
    for (int tentativa = 0; tentativa < 16; ++tentativa) {
        const QString caminho = NomeTemporario(nomeFinal);
        const QByteArray nativo = QFile::encodeName(caminho);
        if (::mkdir(nativo.constData(), 0700) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            Falhar(&FErro, nomeFinal, errno);
            return;
        }
        // Between mkdir and open another user who may write the parent may
        // have put something else under the name: only a new, empty folder of
        // this user's, private, is taken; else a new name is tried.
        const int fd = ::open(nativo.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() ||
            (st.st_mode & 077) != 0 || !Vazia(fd)) {
            if (fd >= 0) {
                ::close(fd);
            }
            continue;
        }
        FDescritor = fd;
        FCaminho = caminho;
        return;
    }
    Falhar(&FErro, nomeFinal, EEXIST);
}

TnPastaAoLado::~TnPastaAoLado() {
    if (FDescritor < 0) {
        return;
    }
    Esvaziar(FDescritor);
    // Removed under the name it has now, wherever another user moved it;
    // rmdir takes only an empty folder, so nothing of theirs can go with it.
    struct stat nosso {};
    QByteArray atual(4096, '\0');
    const ssize_t n =
        ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(FDescritor)).constData(),
                   atual.data(), static_cast<size_t>(atual.size()));
    atual.truncate(n > 0 ? n : 0);
    struct stat noNome {};
    if (!atual.isEmpty() && ::fstat(FDescritor, &nosso) == 0 &&
        ::lstat(atual.constData(), &noNome) == 0 && nosso.st_dev == noNome.st_dev &&
        nosso.st_ino == noNome.st_ino) {
        ::rmdir(atual.constData());
    }
    if (FHerdado >= 0) {
        ::close(FHerdado);
    }
    ::close(FDescritor);
}

QString TnPastaAoLado::CaminhoFixo(const QString& nome) {
    // A copy of the descriptor that children inherit at the same number:
    // /proc/<pid>/fd of this process may be closed to them (a process that
    // changed its user is not dumpable), their own /proc/self/fd never is.
    if (FHerdado < 0 && FDescritor >= 0) {
        FHerdado = ::fcntl(FDescritor, F_DUPFD, 3);
    }
    return QStringLiteral("/proc/self/fd/%1/%2").arg(FHerdado).arg(nome);
}

bool TnPastaAoLado::Existe(const QString& nome) const {
    struct stat st {};
    return FDescritor >= 0 &&
           ::fstatat(FDescritor, QFile::encodeName(nome).constData(), &st, AT_SYMLINK_NOFOLLOW) ==
               0 &&
           S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

bool TnPastaAoLado::ColocarNoLugar(const QString& nome, const QString& nomeFinal, QString* erro) {
    if (FDescritor < 0) {
        return Falhar(erro, nomeFinal, EBADF);
    }
    const QByteArray nativo = QFile::encodeName(nome);
    const int fd = ::openat(FDescritor, nativo.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return Falhar(erro, nomeFinal, errno);
    }
    struct stat st {};
    const bool nosso = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
    // The program made it with its own mode (the umask's); it leaves the
    // private folder with the mode of the run's other files there.
    if (nosso) {
        const QString pasta = PastaDe(nomeFinal);
        struct stat sp {};
        mode_t modo = 0600;
        if (::stat(QFile::encodeName(pasta).constData(), &sp) == 0 && (sp.st_mode & S_ISGID) != 0 &&
            (::fchown(fd, static_cast<uid_t>(-1), sp.st_gid) == 0 || ::getegid() == sp.st_gid)) {
            modo = 0640;
        }
        ::fchmod(fd, modo);
    }
    const bool duravel = nosso && ::fsync(fd) == 0;
    const int codigo = errno;
    ::close(fd);
    if (!nosso) {
        return Falhar(erro, nomeFinal, EINVAL);
    }
    if (!duravel) {
        return Falhar(erro, nomeFinal, codigo);
    }
    if (::renameat(FDescritor, nativo.constData(), AT_FDCWD,
                   QFile::encodeName(nomeFinal).constData()) != 0) {
        return Falhar(erro, nomeFinal, errno);
    }
    SincronizarDescritor(FDescritor);
    const int destino = ::open(QFile::encodeName(PastaDe(nomeFinal)).constData(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    SincronizarDescritor(destino);
    if (destino >= 0) {
        ::close(destino);
    }
    return true;
}

} // namespace tn
