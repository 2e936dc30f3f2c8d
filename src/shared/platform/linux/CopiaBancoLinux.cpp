// The database lock probe and the checked copy on Linux: Firebird takes
// flock() locks on its database files, so a non-blocking flock of our own
// answers "in use" exactly as the engine would meet it.
#include "shared/platform/CopiaBanco.h"
#include "shared/platform/linux/EscritaPosix.h"
#include "shared/programa/ErroSistema.h"

#include <QCryptographicHash>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace tn {

namespace {

class TnFd {
public:
    explicit TnFd(int fd) : FFd(fd) {}
    ~TnFd() {
        if (FFd >= 0) {
            const int e = errno;
            ::close(FFd);
            errno = e;
        }
    }
    TnFd(const TnFd&) = delete;
    TnFd& operator=(const TnFd&) = delete;
    int Fd() const { return FFd; }

private:
    int FFd;
};

TnUsoArquivo UsoPorErro(int erro) {
    if (erro == EWOULDBLOCK) {
        return TnUsoArquivo::EmUso;
    }
    return erro == ENOENT || erro == ENOTDIR ? TnUsoArquivo::Ausente : TnUsoArquivo::SemPermissao;
}

int AbrirParaLer(const QString& caminho) {
    int fd;
    do {
        fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool Travar(int fd) {
    int r;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    return r == 0;
}

// Reads fd from its start to its end, hashing; writes the bytes to saida
// when saida >= 0. False with errno on a failed read or write.
bool Percorrer(int fd, int saida, QCryptographicHash& soma, qint64& tamanho) {
    std::vector<char> bloco(4 << 20);
    tamanho = 0;
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        return false;
    }
    for (;;) {
        const ssize_t n = LerSemInterrupcao(fd, bloco.data(), bloco.size());
        if (n <= 0) {
            return n == 0;
        }
        soma.addData(QByteArrayView(bloco.data(), n));
        tamanho += n;
        if (saida >= 0 && !EscreverTudo(saida, bloco.data(), static_cast<std::size_t>(n))) {
            return false;
        }
    }
}

} // namespace

TnUsoArquivo ConferirUsoArquivo(const QString& caminho) {
    const TnFd fd(AbrirParaLer(caminho));
    if (fd.Fd() < 0) {
        return UsoPorErro(errno);
    }
    if (!Travar(fd.Fd())) {
        return UsoPorErro(errno);
    }
    // Closing the descriptor releases the lock.
    return TnUsoArquivo::Livre;
}

TnResultadoCopia CopiarBancoVerificado(const QString& origem, const QString& destino) {
    TnResultadoCopia r;
    const TnFd entrada(AbrirParaLer(origem));
    if (entrada.Fd() < 0 || !Travar(entrada.Fd())) {
        const int e = errno;
        r.uso = UsoPorErro(e);
        r.erro =
            QStringLiteral("Impossível ler ") + origem + QStringLiteral(": ") + TextoErroWindows(e);
        return r;
    }
    const QByteArray nomeDestino = QFile::encodeName(destino);
    const TnFd saida(::open(nomeDestino.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (saida.Fd() < 0) {
        r.erro = QStringLiteral("Impossível criar ") + destino + QStringLiteral(": ") +
                 TextoUltimoErroWindows();
        return r;
    }
    auto falhar = [&](const QString& texto) {
        r.erro = texto;
        ::unlink(nomeDestino.constData());
        return r;
    };
    QCryptographicHash somaOrigem(QCryptographicHash::Sha256);
    qint64 tamanhoOrigem = 0;
    if (!Percorrer(entrada.Fd(), saida.Fd(), somaOrigem, tamanhoOrigem) ||
        ::fdatasync(saida.Fd()) != 0) {
        return falhar(QStringLiteral("Impossível copiar ") + origem + QStringLiteral(" para ") +
                      destino + QStringLiteral(": ") + TextoUltimoErroWindows());
    }
    // What is compared must be what the disk gives back, not the bytes still
    // in the page cache.
    ::posix_fadvise(saida.Fd(), 0, 0, POSIX_FADV_DONTNEED);
    const TnFd releitura(AbrirParaLer(destino));
    QCryptographicHash somaCopia(QCryptographicHash::Sha256);
    qint64 tamanhoCopia = 0;
    if (releitura.Fd() < 0 || !Percorrer(releitura.Fd(), -1, somaCopia, tamanhoCopia)) {
        return falhar(QStringLiteral("Impossível reler a cópia ") + destino + QStringLiteral(": ") +
                      TextoUltimoErroWindows());
    }
    struct stat st {};
    if (::fstat(entrada.Fd(), &st) != 0 || st.st_size != tamanhoOrigem ||
        tamanhoCopia != tamanhoOrigem || somaCopia.result() != somaOrigem.result()) {
        return falhar(QStringLiteral("A cópia ") + destino +
                      QStringLiteral(" não ficou idêntica ao original (tamanho ou soma "
                                     "SHA-256 diferentes); o disco pode estar com defeito."));
    }
    r.tamanho = tamanhoOrigem;
    r.soma = somaOrigem.result();
    return r;
}

} // namespace tn
