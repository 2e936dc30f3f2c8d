// CopiarArquivo and MoverArquivo on Linux. The copy is written to a hidden file beside the
// target, flushed to disk and renamed over it: an interrupted copy (full disk,
// crash, unplugged share) never leaves a truncated archive under the real name,
// and a shared library being replaced in a running server's folder keeps the
// old file alive for whoever has it mapped.

#include "shared/arquivo/ArquivoExclusivo.h"
#include "shared/arquivo/Arquivos.h"
#include "shared/arquivo/OperacoesArquivo.h"
#include "shared/platform/linux/EscritaPosix.h"
#include "shared/programa/ErroSistema.h"
#include "shared/programa/TnErro.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace tn {

namespace {

// Closes on every exit; errno of the failure that made us leave is kept.
class TnDescritor {
public:
    explicit TnDescritor(int fd = -1) : FFd(fd) {}
    ~TnDescritor() { Fechar(); }
    TnDescritor(const TnDescritor&) = delete;
    TnDescritor& operator=(const TnDescritor&) = delete;
    int Fd() const { return FFd; }
    bool Fechar() {
        if (FFd < 0) {
            return true;
        }
        const int e = errno;
        const int r = ::close(FFd);
        FFd = -1;
        if (r == 0) {
            errno = e;
        }
        return r == 0;
    }

private:
    int FFd;
};

bool CopiarConteudo(int entrada, int saida) {
    // In-kernel copy first (reflinks on file systems that have them); plain
    // reads and writes where the kernel cannot copy between these two files.
    for (;;) {
        const ssize_t n = ::copy_file_range(entrada, nullptr, saida, nullptr, 1 << 30, 0);
        if (n == 0) {
            return true;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                errno == EBADF) {
                break;
            }
            return false;
        }
    }
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = LerSemInterrupcao(entrada, buffer.data(), buffer.size());
        if (n <= 0) {
            return n == 0;
        }
        if (!EscreverTudo(saida, buffer.data(), static_cast<std::size_t>(n))) {
            return false;
        }
    }
}

// Gives the copy the source's permissions and modification time, as a
// system copy does, and makes it durable before it takes the real name.
bool Concluir(int saida, const struct stat& origem) {
    const struct timespec tempos[2] = {origem.st_atim, origem.st_mtim};
    return ::fchmod(saida, origem.st_mode & 07777) == 0 && ::futimens(saida, tempos) == 0 &&
           ::fsync(saida) == 0;
}

// Renames without replacing; where the file system cannot do that atomically,
// a hard link (or, lacking that too, a check just before) stands in.
bool RenomearSemSubstituir(const QByteArray& de, const QByteArray& para) {
    if (::renameat2(AT_FDCWD, de.constData(), AT_FDCWD, para.constData(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        return false;
    }
    if (::link(de.constData(), para.constData()) == 0) {
        ::unlink(de.constData());
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) {
        return false;
    }
    struct stat st;
    if (::lstat(para.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(de.constData(), para.constData()) == 0;
}

// Where the target's folder does not let us create the file beside it, an
// existing target we may write is overwritten in place, as before.
bool CopiarNoLugar(int entrada, const QByteArray& destino, const struct stat& origem) {
    TnDescritor saida(::open(destino.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (saida.Fd() < 0 || !CopiarConteudo(entrada, saida.Fd())) {
        return false;
    }
    const struct timespec tempos[2] = {origem.st_atim, origem.st_mtim};
    return ::futimens(saida.Fd(), tempos) == 0 && ::fsync(saida.Fd()) == 0 && saida.Fechar();
}

} // namespace

bool CopiarArquivo(const QString& origem, const QString& destino, bool falharSeExistir) {
    if (origem.isEmpty() || destino.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    // A link as target keeps being a link: the file it points to is replaced.
    QString alvo = destino;
    const QFileInfo infoAlvo(destino);
    if (infoAlvo.isSymLink()) {
        alvo = infoAlvo.exists() ? infoAlvo.canonicalFilePath() : infoAlvo.symLinkTarget();
    }
    const QByteArray o = QFile::encodeName(origem);
    const QByteArray d = QFile::encodeName(alvo);

    TnDescritor entrada(::open(o.constData(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    if (entrada.Fd() < 0 || ::fstat(entrada.Fd(), &st) != 0) {
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    struct stat existente;
    if (falharSeExistir && ::lstat(d.constData(), &existente) == 0) {
        errno = EEXIST;
        return false;
    }

    const QFileInfo info(alvo);
    QByteArray temporario = QFile::encodeName(info.path() + QLatin1String("/.") + info.fileName() +
                                              QLatin1String(".XXXXXX"));
    TnDescritor saida(::mkostemp(temporario.data(), O_CLOEXEC));
    if (saida.Fd() < 0) {
        if (!falharSeExistir && (errno == EACCES || errno == EPERM) &&
            ::access(d.constData(), W_OK) == 0) {
            return CopiarNoLugar(entrada.Fd(), d, st);
        }
        return false;
    }
    const bool copiado = CopiarConteudo(entrada.Fd(), saida.Fd()) && Concluir(saida.Fd(), st) &&
                         saida.Fechar() &&
                         (falharSeExistir ? RenomearSemSubstituir(temporario, d)
                                          : ::rename(temporario.constData(), d.constData()) == 0);
    if (!copiado) {
        const int e = errno;
        ::unlink(temporario.constData());
        errno = e;
    }
    return copiado;
}

bool CopiarArquivoPrivado(const QString& origem, const QString& destino, QString* erro) {
    auto falhar = [&](const QString& arquivo, int codigo) {
        if (erro != nullptr) {
            *erro = QStringLiteral("Não foi possível copiar \"%1\": %2")
                        .arg(arquivo, TextoErroWindows(codigo));
        }
        return false;
    };
    TnDescritor entrada(
        ::open(QFile::encodeName(origem).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (entrada.Fd() < 0 || ::fstat(entrada.Fd(), &st) != 0) {
        return falhar(origem, errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return falhar(origem, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    }
    TnArquivoTemporario copia = CriarTemporario(destino, erro);
    if (!copia.Aberto()) {
        return false;
    }
    const struct timespec tempos[2] = {st.st_atim, st.st_mtim};
    if (!CopiarConteudo(entrada.Fd(), copia.Descritor) ||
        ::futimens(copia.Descritor, tempos) != 0) {
        const int codigo = errno;
        DescartarTemporario(copia);
        return falhar(destino, codigo);
    }
    return ColocarNoLugar(copia, erro);
}

namespace {
[[noreturn]] void falhaMover(const QString& origem, const QString& destino, int erro) {
    throw TnErro(QStringLiteral("Não foi possível mover \"%1\" para \"%2\": %3")
                     .arg(origem, destino, TextoErroWindows(erro)));
}
} // namespace

void ConferirMoverArquivo(const QString& origem, const QString& destino) {
    struct stat st;
    if (::lstat(QFile::encodeName(origem).constData(), &st) != 0) {
        falhaMover(origem, destino, errno);
    }
    if (::lstat(QFile::encodeName(destino).constData(), &st) == 0) {
        falhaMover(origem, destino, EEXIST);
    }
}

void MoverArquivo(const QString& origem, const QString& destino) {
    const QByteArray o = QFile::encodeName(origem);
    const QByteArray d = QFile::encodeName(destino);
    if (RenomearSemSubstituir(o, d)) {
        return;
    }
    if (errno != EXDEV) {
        falhaMover(origem, destino, errno);
    }
    // Another file system: the source goes only once its copy is on disk.
    if (!CopiarArquivo(origem, destino, true)) {
        falhaMover(origem, destino, errno);
    }
    if (::unlink(o.constData()) != 0) {
        const int e = errno;
        ::unlink(d.constData());
        falhaMover(origem, destino, e);
    }
}

} // namespace tn
