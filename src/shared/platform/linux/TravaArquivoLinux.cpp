/*
 * Makes a lock between processes out of a file held with flock, with the holder's process id
 * written inside. Tomar opens or creates the file, locks it without waiting, checks that the name
 * still leads to it and writes the id; Liberar removes the name and closes the descriptor. The
 * kernel drops the lock when a process dies, so a leftover file does not block the next taker and
 * only tells whose it was.
 */
#include "shared/platform/TnTravaArquivo.h"
#include "shared/platform/linux/EscritaPosix.h"

#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tn {

namespace {

QString TextoErro(const QString& caminho, int erro) {
    return QStringLiteral("Não foi possível usar a trava ") + caminho + QStringLiteral(": Erro ") +
           QString::number(erro) + QStringLiteral(" - ") +
           QString::fromLocal8Bit(std::strerror(erro));
}

// pread leaves the file position at 0, where Tomar's later write has to start. Empty, unreadable
// or non-numeric content gives 0.
long long LerPid(int fd) {
    char texto[32] = {};
    const ssize_t n = ::pread(fd, texto, sizeof(texto) - 1, 0);
    if (n <= 0) {
        return 0;
    }
    return QByteArray(texto, static_cast<qsizetype>(n)).trimmed().toLongLong();
}

// The holder writes its id right after taking the lock; a taker that comes
// in between waits a moment for it.
long long LerPidDoDono(int fd) {
    // At most 20 waits of 25 ms, half a second; after that the lock is reported as taken with
    // owner 0.
    for (int i = 0; i < 20; ++i) {
        if (const long long pid = LerPid(fd); pid > 0) {
            return pid;
        }
        QThread::msleep(25);
    }
    return 0;
}

bool MesmoArquivo(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

TnTravaArquivo::~TnTravaArquivo() {
    Liberar();
}

TnTravaArquivo::TnSituacao TnTravaArquivo::Tomar(const QString& caminho) {
    // An object holds one lock at a time, so taking another gives up the first, even if the new
    // attempt fails.
    Liberar();
    FDono = 0;
    FAnterior = 0;
    FErro.clear();
    FPastaInacessivel = false;
    const QByteArray nome = QFile::encodeName(caminho);
    // A few rounds: the file may be removed by its holder between our open
    // and our lock.
    for (int rodada = 0; rodada < 50; ++rodada) {
        bool nova = true;
        int fd = ::open(nome.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) {
            nova = false;
            fd = ::open(nome.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT) {
                continue;
            }
        }
        if (fd < 0) {
            const int erro = errno;
            // ENOENT here comes from the creating open, so it means a missing folder; for an
            // existing file that vanished the loop has already gone round again.
            FPastaInacessivel = erro == EACCES || erro == EROFS || erro == ENOENT || erro == EPERM;
            FErro = TextoErro(caminho, erro);
            return TnSituacao::Falhou;
        }
        struct stat aberto {};
        if (::fstat(fd, &aberto) != 0 || !S_ISREG(aberto.st_mode) || aberto.st_nlink != 1) {
            ::close(fd);
            FErro = QStringLiteral("A trava ") + caminho +
                    QStringLiteral(" não é um arquivo comum de um só nome; remova-a.");
            return TnSituacao::Falhou;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int erro = errno;
            if (erro == EWOULDBLOCK) {
                FDono = LerPidDoDono(fd);
                ::close(fd);
                return TnSituacao::Ocupada;
            }
            ::close(fd);
            FErro = TextoErro(caminho, erro);
            return TnSituacao::Falhou;
        }
        struct stat noLugar {};
        // The lock belongs to the file, not to its name. If the previous holder removed the name
        // before we locked, someone else could lock a new file there, so ours is dropped and the
        // round repeated.
        if (::stat(nome.constData(), &noLugar) != 0 || !MesmoArquivo(aberto, noLugar)) {
            ::close(fd);
            continue;
        }
        // Read before ftruncate wipes it: the id left by a holder that never reached Liberar.
        FAnterior = nova ? 0 : LerPid(fd);
        const QByteArray pid = QByteArray::number(static_cast<qlonglong>(::getpid())) + '\n';
        if (::ftruncate(fd, 0) != 0 || !EscreverTudo(fd, pid.constData(), pid.size())) {
            const int erro = errno;
            ::close(fd);
            FErro = TextoErro(caminho, erro);
            return TnSituacao::Falhou;
        }
        // Set only after all checks, so Liberar never removes a file whose lock this object does
        // not hold.
        FFd = fd;
        FCaminho = caminho;
        return TnSituacao::Tomada;
    }
    FErro = QStringLiteral("Não foi possível usar a trava ") + caminho +
            QStringLiteral(": ela é trocada sem parar por outro processo.");
    return TnSituacao::Falhou;
}

// Can be called repeatedly. The name goes while the lock is still held: closing first would let
// another process take the file and then lose its name to our unlink.
void TnTravaArquivo::Liberar() {
    if (FFd < 0) {
        return;
    }
    ::unlink(QFile::encodeName(FCaminho).constData());
    ::close(FFd);
    FFd = -1;
    FCaminho.clear();
}

} // namespace tn
