/*
 * Creates or takes over a file that stays under an exclusive flock for as long as its object
 * lives, and reads, extends and removes it through that one descriptor. Criar makes a name that
 * must not exist yet, while Tomar opens an existing one and reports through situacao why it could
 * not be had. Both hand out an object only once the lock is held, so the other methods never check
 * for it. Changes to the contents or the name are followed by a sync.
 */
#include "shared/platform/TnArquivoTravado.h"
#include "shared/platform/linux/EscritaPosix.h"
#include "shared/programa/ErroSistema.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tn {

TnArquivoTravado::TnArquivoTravado(QString caminho, int fd)
    : FCaminho(std::move(caminho)), FFd(fd) {}

// Closing the descriptor gives up the lock; the file itself stays on disk unless Apagar removed
// it.
TnArquivoTravado::~TnArquivoTravado() {
    ::close(FFd);
}

std::unique_ptr<TnArquivoTravado> TnArquivoTravado::Criar(const QString& caminho, QString* erro) {
    const QByteArray nome = QFile::encodeName(caminho);
    const int fd =
        ::open(nome.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (erro != nullptr) {
            *erro = TextoUltimoErroWindows();
        }
        return nullptr;
    }
    // Nobody else can have it yet: it was made just now and only by us.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        ::unlink(nome.constData());
        if (erro != nullptr) {
            *erro = TextoErroWindows(e);
        }
        return nullptr;
    }
    // The new name is an entry of the folder, so the folder is synced for it to survive a power
    // cut.
    SincronizarNoDisco(QFileInfo(caminho).path());
    return std::unique_ptr<TnArquivoTravado>(new TnArquivoTravado(caminho, fd));
}

std::unique_ptr<TnArquivoTravado> TnArquivoTravado::Tomar(const QString& caminho,
                                                          TnSituacao& situacao) {
    const QByteArray nome = QFile::encodeName(caminho);
    // A symbolic link fails here with ELOOP and ends as Recusado; O_NONBLOCK keeps a special file
    // from stalling the open before fstat can refuse it.
    const int fd = ::open(nome.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int e = errno;
        // A folder this user may not even search (a server's own, reached
        // through that server) can hold nothing this user made, and nothing
        // this user could follow: for this user there is none.
        const bool foraDeAlcance =
            e == EACCES &&
            ::faccessat(AT_FDCWD, QFile::encodeName(QFileInfo(caminho).path()).constData(), X_OK,
                        AT_EACCESS) != 0;
        situacao = e == ENOENT || foraDeAlcance ? TnSituacao::Ausente : TnSituacao::Recusado;
        return nullptr;
    }
    struct stat st {};
    // Checked on the open descriptor, so a swap of the name cannot change the answer: mode 0620,
    // for instance, is refused because the group could have written the contents.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        ::close(fd);
        situacao = TnSituacao::Recusado;
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        situacao = TnSituacao::EmUso;
        return nullptr;
    }
    // Its owner may have finished and removed it between our open and our
    // lock: only the file still under that name counts.
    struct stat agora {};
    if (::lstat(nome.constData(), &agora) != 0 || agora.st_ino != st.st_ino ||
        agora.st_dev != st.st_dev) {
        ::close(fd);
        situacao = TnSituacao::Ausente;
        return nullptr;
    }
    situacao = TnSituacao::Tomado;
    return std::unique_ptr<TnArquivoTravado>(new TnArquivoTravado(caminho, fd));
}

QByteArray TnArquivoTravado::Ler() const {
    QByteArray dados;
    char bloco[4096];
    for (off_t pos = 0;;) {
        // pread leaves the shared file offset alone; a 5000-byte file comes as 4096, then 904,
        // then 0, which ends the loop.
        const ssize_t n = ::pread(FFd, bloco, sizeof bloco, pos);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return dados;
        }
        dados.append(bloco, n);
        pos += n;
    }
}

bool TnArquivoTravado::Acrescentar(const QByteArray& dados) {
    if (::lseek(FFd, 0, SEEK_END) < 0) {
        return false;
    }
    return EscreverTudo(FFd, dados.constData(), static_cast<std::size_t>(dados.size())) &&
           ::fdatasync(FFd) == 0;
}

// A name already gone counts as removed. The lock outlives the unlink, so a taker that opened the
// old file gets EmUso, or Ausente once this object is destroyed.
bool TnArquivoTravado::Apagar() {
    if (::unlink(QFile::encodeName(FCaminho).constData()) != 0 && errno != ENOENT) {
        return false;
    }
    return SincronizarNoDisco(QFileInfo(FCaminho).path());
}

bool SincronizarNoDisco(const QString& caminho) {
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // EINVAL means the file system cannot sync this kind of object, which is not counted as a
    // failure.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

void PararProcesso() {
    ::raise(SIGSTOP);
}

} // namespace tn
