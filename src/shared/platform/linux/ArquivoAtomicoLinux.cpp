// POSIX side of the atomic file replacement: mkstemp beside the target,
// fsync, rename, fsync of the folder so the rename itself is durable.
#include "shared/arquivo/ArquivoAtomico.h"
#include "shared/platform/linux/EscritaPosix.h"
#include "shared/programa/ErroSistema.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace tn {

namespace {

QString Mensagem(const QString& caminho, const QString& motivo) {
    return QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(caminho, motivo);
}

bool Falhar(QString* erro, const QString& caminho, int codigo) {
    if (erro != nullptr) {
        *erro = Mensagem(caminho, TextoErroWindows(codigo));
    }
    return false;
}

QByteArray PastaDe(const QByteArray& caminho) {
    const qsizetype barra = caminho.lastIndexOf('/');
    if (barra < 0) {
        return QByteArrayLiteral(".");
    }
    return barra == 0 ? QByteArrayLiteral("/") : caminho.left(barra);
}

// Follows symbolic links to the file that is really written; a link whose
// target does not exist yet gives that target, so the link keeps working.
bool ResolverLinks(QByteArray& alvo, int& codigo) {
    for (int nivel = 0; nivel < 40; ++nivel) {
        struct stat st {};
        if (lstat(alvo.constData(), &st) != 0) {
            codigo = errno;
            return codigo == ENOENT;
        }
        if (!S_ISLNK(st.st_mode)) {
            return true;
        }
        QByteArray destino(PATH_MAX, '\0');
        const ssize_t n = readlink(alvo.constData(), destino.data(), destino.size());
        if (n < 0) {
            codigo = errno;
            return false;
        }
        destino.truncate(n);
        if (!destino.startsWith('/')) {
            destino = PastaDe(alvo) + '/' + destino;
        }
        alvo = destino;
    }
    codigo = ELOOP;
    return false;
}

} // namespace

bool GravarArquivoAtomico(const QString& caminho, const QByteArray& dados, QString* erro) {
    if (caminho.isEmpty()) {
        return Falhar(erro, caminho, ENOENT);
    }
    QByteArray alvo = QFile::encodeName(caminho);
    int codigo = 0;
    if (!ResolverLinks(alvo, codigo)) {
        return Falhar(erro, caminho, codigo);
    }

    struct stat st {};
    const bool existe = ::stat(alvo.constData(), &st) == 0;
    if (existe) {
        if (S_ISDIR(st.st_mode)) {
            return Falhar(erro, caminho, EISDIR);
        }
        if (!S_ISREG(st.st_mode)) {
            if (erro != nullptr) {
                *erro = Mensagem(caminho, QStringLiteral("não é um arquivo comum"));
            }
            return false;
        }
        // A file the user made read-only stays as it is, even though the
        // folder would allow replacing it; without any write bit this holds
        // for root too, like the read-only attribute on Windows.
        if (::access(alvo.constData(), W_OK) != 0) {
            return Falhar(erro, caminho, errno);
        }
        if ((st.st_mode & 0222) == 0) {
            return Falhar(erro, caminho, EACCES);
        }
    }

    QByteArray nome = alvo.mid(alvo.lastIndexOf('/') + 1);
    if (nome.size() > 200) {
        nome.truncate(200); // the temporary name must stay under NAME_MAX
    }
    QByteArray modelo = PastaDe(alvo) + "/." + nome + ".tmp-XXXXXX";
    const int fd = ::mkostemp(modelo.data(), O_CLOEXEC);
    if (fd < 0) {
        return Falhar(erro, caminho, errno);
    }
    auto desistir = [&](int cod) {
        ::close(fd);
        ::unlink(modelo.constData());
        return Falhar(erro, caminho, cod);
    };

    // A new file holds what only its owner should read (a job with its
    // stored passwords, the history): private whatever the umask of the cron
    // job that runs us.
    const mode_t modo = existe ? (st.st_mode & 07777) : 0600;
    if (::fchmod(fd, modo) != 0) {
        return desistir(errno);
    }
    if (existe && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) {
        // Only a privileged process may give the file back to its owner;
        // keeping at least the group is worth a second try.
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
            [[maybe_unused]] const int ignorado = ::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
        }
    }
    if (!EscreverTudo(fd, dados.constData(), static_cast<std::size_t>(dados.size())) ||
        ::fsync(fd) != 0) {
        return desistir(errno);
    }
    if (::close(fd) != 0) {
        const int cod = errno;
        ::unlink(modelo.constData());
        return Falhar(erro, caminho, cod);
    }
    if (::rename(modelo.constData(), alvo.constData()) != 0) {
        const int cod = errno;
        ::unlink(modelo.constData());
        return Falhar(erro, caminho, cod);
    }
    const int pasta = ::open(PastaDe(alvo).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (pasta >= 0) {
        ::fsync(pasta);
        ::close(pasta);
    }
    return true;
}

} // namespace tn
