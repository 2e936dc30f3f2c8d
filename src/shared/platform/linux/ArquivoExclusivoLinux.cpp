// POSIX side of the files the run creates among other users: O_EXCL with
// O_NOFOLLOW so nothing planted at the name is followed, an explicit mode so
// the umask of a cron job cannot widen it, rename(2) so a link at the final
// name is replaced rather than written through.
#include "shared/arquivo/ArquivoExclusivo.h"
#include "shared/platform/linux/EscritaPosix.h"
#include "shared/programa/ErroSistema.h"
#include "shared/texto/Mascara.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace tn {

namespace {

constexpr qsizetype kMaximoNomeFinal = 180;

QString Mensagem(const QString& caminho, int codigo) {
    return QStringLiteral("Não foi possível criar \"%1\": %2")
        .arg(caminho, TextoErroWindows(codigo));
}

bool Falhar(QString* erro, const QString& caminho, int codigo) {
    if (erro != nullptr) {
        *erro = Mensagem(caminho, codigo);
    }
    return false;
}

QString PastaDe(const QString& caminho) {
    const qsizetype barra = caminho.lastIndexOf(QLatin1Char('/'));
    if (barra < 0) {
        return QStringLiteral(".");
    }
    return barra == 0 ? QStringLiteral("/") : caminho.left(barra);
}

QString NomeDe(const QString& caminho) {
    return caminho.mid(caminho.lastIndexOf(QLatin1Char('/')) + 1);
}

// The final name's part of a temporary name: at most 180 bytes, cut at a
// character's boundary, as the ZIP writer cuts it too.
QString NomeCortado(const QString& caminho) {
    QByteArray nome = QFile::encodeName(NomeDe(caminho));
    if (nome.size() > kMaximoNomeFinal) {
        nome.truncate(kMaximoNomeFinal);
        while (!nome.isEmpty() && (static_cast<unsigned char>(nome.back()) & 0xC0) == 0x80) {
            nome.chop(1);
        }
        if (!nome.isEmpty() && (static_cast<unsigned char>(nome.back()) & 0x80) != 0) {
            nome.chop(1);
        }
    }
    return QFile::decodeName(nome);
}

void SincronizarPasta(const QString& pasta) {
    const int fd = ::open(QFile::encodeName(pasta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

const QRegularExpression& FormaTemporario() {
    static const QRegularExpression forma(
        QStringLiteral("^(.+)\\.([0-9]{1,10})-[0-9a-f]{8}\\.parcial$"));
    return forma;
}

bool ProcessoVivo(qint64 pid) {
    if (pid <= 0) {
        return true; // not a name this code makes: leave it
    }
    // EPERM means it exists under another user; only ESRCH says it is gone.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

// True when a process of this machine has the file or folder open (or works
// in it). A tool that outlived the run that named the temporary (it was
// orphaned) is still writing it; it is no leftover until the tool is gone.
// Only the processes this user may look into are seen, which are the only
// ones that can write a temporary of this user's.
bool AbertoPorAlgumProcesso(const struct stat& alvo) {
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return false;
    }
    const auto mesmo = [&alvo](const std::string& caminho) {
        struct stat st {};
        return ::stat(caminho.c_str(), &st) == 0 && st.st_dev == alvo.st_dev &&
               st.st_ino == alvo.st_ino;
    };
    bool aberto = false;
    while (!aberto) {
        const dirent* processo = ::readdir(proc);
        if (processo == nullptr) {
            break;
        }
        if (processo->d_name[0] < '0' || processo->d_name[0] > '9') {
            continue;
        }
        const std::string base = std::string("/proc/") + processo->d_name;
        if (mesmo(base + "/cwd")) {
            aberto = true;
            break;
        }
        DIR* fds = ::opendir((base + "/fd").c_str());
        if (fds == nullptr) {
            continue;
        }
        while (const dirent* fd = ::readdir(fds)) {
            if (fd->d_name[0] != '.' && mesmo(base + "/fd/" + fd->d_name)) {
                aberto = true;
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return aberto;
}

// Removes pasta/nome when it is a stale temporary of this user whose final
// name passes aceitar.
template <typename Aceitar>
void RemoverSeMorto(const QString& pasta, const QString& nome, Aceitar aceitar,
                    QStringList& removidos) {
    QString final;
    qint64 pid = 0;
    if (!EhNomeTemporario(nome, &final, &pid) || !aceitar(final) || ProcessoVivo(pid)) {
        return;
    }
    const QString caminho = pasta + QLatin1Char('/') + nome;
    struct stat st {};
    if (::lstat(QFile::encodeName(caminho).constData(), &st) != 0 || st.st_uid != ::geteuid() ||
        AbertoPorAlgumProcesso(st)) {
        return;
    }
    if (S_ISREG(st.st_mode)) {
        if (::unlink(QFile::encodeName(caminho).constData()) == 0) {
            removidos << caminho;
        }
    } else if (S_ISDIR(st.st_mode)) {
        if (QDir(caminho).removeRecursively()) {
            removidos << caminho;
        }
    }
}

template <typename Aceitar> QStringList RemoverNaPasta(const QString& pasta, Aceitar aceitar) {
    QStringList removidos;
    const QStringList nomes = QDir(pasta).entryList({QStringLiteral("*.parcial")},
                                                    QDir::AllEntries | QDir::Hidden | QDir::System |
                                                        QDir::NoDotAndDotDot);
    for (const QString& nome : nomes) {
        RemoverSeMorto(pasta, nome, aceitar, removidos);
    }
    return removidos;
}

bool ConferirPastaExistente(const QString& pasta, const struct stat& st, QString* erro) {
    if (S_ISLNK(st.st_mode)) {
        if (erro != nullptr) {
            *erro =
                QStringLiteral("A pasta \"%1\" é um link simbólico e não será usada.").arg(pasta);
        }
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        return Falhar(erro, pasta, ENOTDIR);
    }
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
        if (erro != nullptr) {
            *erro = QStringLiteral("A pasta \"%1\" pertence a outro usuário (uid %2) e não será "
                                   "usada.")
                        .arg(pasta)
                        .arg(st.st_uid);
        }
        return false;
    }
    return true;
}

// Another user who may write the folder moved the temporary away (and may
// have put a file of theirs under its name): nothing is renamed or removed.
bool Trocado(QString* erro, const TnArquivoTemporario& arquivo) {
    if (erro != nullptr) {
        *erro = QStringLiteral("O arquivo temporário \"%1\" foi trocado por outro antes de ficar "
                               "pronto; \"%2\" não foi gravado.")
                    .arg(arquivo.Temporario, arquivo.Final);
    }
    return false;
}

} // namespace

unsigned ModoArquivoNovo(const QString& pasta) {
    struct stat st {};
    if (::stat(QFile::encodeName(pasta).constData(), &st) == 0 && (st.st_mode & S_ISGID) != 0) {
        return 0640;
    }
    return 0600;
}

int CriarArquivoExclusivo(const QString& caminho, QString* erro) {
    const QByteArray nativo = QFile::encodeName(caminho);
    const int fd =
        ::open(nativo.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        Falhar(erro, caminho, errno);
        return -1;
    }
    const QString pasta = PastaDe(caminho);
    struct stat st {};
    mode_t modo = 0600;
    if (::stat(QFile::encodeName(pasta).constData(), &st) == 0 && (st.st_mode & S_ISGID) != 0) {
        // New files take the folder's group already; one that could not be
        // handed to it stays private rather than readable by the wrong group.
        if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0 || ::getegid() == st.st_gid) {
            modo = 0640;
        }
    }
    if (::fchmod(fd, modo) != 0) {
        const int codigo = errno;
        ::close(fd);
        ::unlink(nativo.constData());
        Falhar(erro, caminho, codigo);
        return -1;
    }
    return fd;
}

QString NomeTemporario(const QString& nomeFinal) {
    const QString pasta = PastaDe(nomeFinal);
    const QString nome = NomeCortado(nomeFinal);
    const QString temporario =
        QStringLiteral("%1.%2-%3.parcial")
            .arg(nome)
            .arg(::getpid())
            .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    return nomeFinal.contains(QLatin1Char('/')) ? pasta + QLatin1Char('/') + temporario
                                                : temporario;
}

bool EhNomeTemporario(const QString& nome, QString* nomeFinal, qint64* pid) {
    const QRegularExpressionMatch m = FormaTemporario().match(nome);
    if (!m.hasMatch()) {
        return false;
    }
    if (nomeFinal != nullptr) {
        *nomeFinal = m.captured(1);
    }
    if (pid != nullptr) {
        *pid = m.captured(2).toLongLong();
    }
    return true;
}

TnArquivoTemporario CriarTemporario(const QString& nomeFinal, QString* erro) {
    TnArquivoTemporario r;
    r.Final = nomeFinal;
    for (int tentativa = 0; tentativa < 16; ++tentativa) {
        r.Temporario = NomeTemporario(nomeFinal);
        QString motivo;
        r.Descritor = CriarArquivoExclusivo(r.Temporario, &motivo);
        if (r.Descritor >= 0) {
            return r;
        }
        if (errno != EEXIST) {
            if (erro != nullptr) {
                *erro = motivo;
            }
            return r;
        }
    }
    Falhar(erro, nomeFinal, EEXIST);
    return r;
}

bool ColocarNoLugar(TnArquivoTemporario& arquivo, QString* erro) {
    if (!arquivo.Aberto()) {
        return Falhar(erro, arquivo.Final, EBADF);
    }
    const int fd = arquivo.Descritor;
    arquivo.Descritor = -1;
    const QByteArray temporario = QFile::encodeName(arquivo.Temporario);
    // Another user who may write the folder can move the temporary away and
    // put a file of theirs under its name; that file is never renamed into
    // place, nor removed.
    struct stat escrito {};
    struct stat noNome {};
    if (::fstat(fd, &escrito) != 0 || ::lstat(temporario.constData(), &noNome) != 0 ||
        escrito.st_dev != noNome.st_dev || escrito.st_ino != noNome.st_ino) {
        ::close(fd);
        return Trocado(erro, arquivo);
    }
    if (::fsync(fd) != 0) {
        const int codigo = errno;
        ::close(fd);
        ::unlink(temporario.constData());
        return Falhar(erro, arquivo.Final, codigo);
    }
    if (::close(fd) != 0) {
        const int codigo = errno;
        ::unlink(temporario.constData());
        return Falhar(erro, arquivo.Final, codigo);
    }
    if (::rename(temporario.constData(), QFile::encodeName(arquivo.Final).constData()) != 0) {
        if (errno == ENOENT) {
            return Trocado(erro, arquivo); // taken away just now
        }
        const int codigo = errno;
        ::unlink(temporario.constData());
        return Falhar(erro, arquivo.Final, codigo);
    }
    SincronizarPasta(PastaDe(arquivo.Final));
    return true;
}

bool GravarArquivoNovo(const QString& caminho, const QByteArray& dados, QString* erro) {
    TnArquivoTemporario arquivo = CriarTemporario(caminho, erro);
    if (!arquivo.Aberto()) {
        return false;
    }
    if (!EscreverTudo(arquivo.Descritor, dados.constData(), static_cast<size_t>(dados.size()))) {
        const int codigo = errno;
        DescartarTemporario(arquivo);
        return Falhar(erro, caminho, codigo);
    }
    return ColocarNoLugar(arquivo, erro);
}

void DescartarTemporario(TnArquivoTemporario& arquivo) {
    if (arquivo.Aberto()) {
        ::close(arquivo.Descritor);
        arquivo.Descritor = -1;
    }
    if (!arquivo.Temporario.isEmpty()) {
        ::unlink(QFile::encodeName(arquivo.Temporario).constData());
    }
}

bool RenomearNoLugar(const QString& temporario, const QString& nomeFinal, QString* erro) {
    const QByteArray nativo = QFile::encodeName(temporario);
    const int fd = ::open(nativo.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return Falhar(erro, nomeFinal, errno);
    }
    struct stat st {};
    // Only what this user wrote: another user's file under the name is no
    // output of the program this process ran.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
    const bool duravel = regular && ::fsync(fd) == 0;
    const int codigo = errno;
    ::close(fd);
    if (!regular) {
        return Falhar(erro, nomeFinal, EINVAL);
    }
    if (!duravel) {
        return Falhar(erro, nomeFinal, codigo);
    }
    // What was synced may be swapped before the rename only by someone who
    // may write the temporary's folder, which the caller made private.
    if (::rename(nativo.constData(), QFile::encodeName(nomeFinal).constData()) != 0) {
        return Falhar(erro, nomeFinal, errno);
    }
    SincronizarPasta(PastaDe(temporario));
    if (PastaDe(temporario) != PastaDe(nomeFinal)) {
        SincronizarPasta(PastaDe(nomeFinal));
    }
    return true;
}

QString CriarPastaTemporariaAoLado(const QString& nomeFinal, QString* erro) {
    for (int tentativa = 0; tentativa < 16; ++tentativa) {
        const QString pasta = NomeTemporario(nomeFinal);
        if (::mkdir(QFile::encodeName(pasta).constData(), 0700) == 0) {
            return pasta;
        }
        if (errno != EEXIST) {
            Falhar(erro, nomeFinal, errno);
            return {};
        }
    }
    Falhar(erro, nomeFinal, EEXIST);
    return {};
}

QStringList RemoverTemporariosMortos(const QString& nomeFinal) {
    const QString nome = NomeCortado(nomeFinal);
    return RemoverNaPasta(PastaDe(nomeFinal), [&](const QString& final) { return final == nome; });
}

QStringList RemoverTemporariosMortos(const QString& pasta, const QString& padrao) {
    return RemoverNaPasta(pasta,
                          [&](const QString& final) { return CasarCuringa(final, padrao, false); });
}

bool CriarPastaPrivada(const QString& pasta, QString* erro) {
    if (pasta.isEmpty()) {
        return Falhar(erro, pasta, ENOENT);
    }
    QString limpo = QDir::cleanPath(pasta);
    struct stat st {};
    if (::lstat(QFile::encodeName(limpo).constData(), &st) == 0) {
        return ConferirPastaExistente(pasta, st, erro);
    }
    if (errno != ENOENT) {
        return Falhar(erro, pasta, errno);
    }
    const QString pai = PastaDe(limpo);
    if (pai != limpo) {
        struct stat sp {};
        if (::stat(QFile::encodeName(pai).constData(), &sp) != 0 && !CriarPastaPrivada(pai, erro)) {
            return false;
        }
    }
    const QByteArray nativo = QFile::encodeName(limpo);
    if (::mkdir(nativo.constData(), 0700) != 0) {
        if (errno == EEXIST && ::lstat(nativo.constData(), &st) == 0) {
            return ConferirPastaExistente(pasta, st, erro);
        }
        return Falhar(erro, pasta, errno);
    }
    // The umask only narrows 0700; a folder another user swapped in between
    // is not followed.
    const int fd = ::open(nativo.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return Falhar(erro, pasta, errno);
    }
    ::fchmod(fd, 0700);
    ::close(fd);
    return true;
}

QString CriarPastaTemporariaPrivada(const QString& prefixo, QString* erro) {
    QByteArray modelo = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + prefixo +
                                          QStringLiteral("-%1-XXXXXX").arg(::getpid()));
    if (::mkdtemp(modelo.data()) == nullptr) {
        Falhar(erro, QFile::decodeName(modelo), errno);
        return {};
    }
    return QFile::decodeName(modelo);
}

QStringList RemoverPastasTemporariasMortas(const QString& prefixo) {
    const QRegularExpression forma(QStringLiteral("^%1-([0-9]{1,10})-[A-Za-z0-9]{6}$")
                                       .arg(QRegularExpression::escape(prefixo)));
    const QString base = QDir::tempPath();
    QStringList removidas;
    for (const QString& nome :
         QDir(base).entryList({prefixo + QStringLiteral("-*")}, QDir::Dirs | QDir::Hidden)) {
        const QRegularExpressionMatch m = forma.match(nome);
        const QString caminho = base + QLatin1Char('/') + nome;
        struct stat st {};
        if (!m.hasMatch() || ProcessoVivo(m.captured(1).toLongLong()) ||
            ::lstat(QFile::encodeName(caminho).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::geteuid()) {
            continue;
        }
        if (QDir(caminho).removeRecursively()) {
            removidas << caminho;
        }
    }
    return removidas;
}

void RemoverPastaTemporaria(const QString& pasta) {
    if (!pasta.isEmpty()) {
        QDir(pasta).removeRecursively();
    }
}

} // namespace tn
