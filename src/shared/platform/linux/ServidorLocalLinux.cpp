#include "shared/arquivo/ArquivoExclusivo.h"
#include "shared/platform/ServidorLocal.h"
#include "shared/platform/linux/EscritaPosix.h"

#include <QDir>
#include <QFile>

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tn {

namespace {

QString Motivo(int erro) {
    return QString::fromLocal8Bit(std::strerror(erro));
}

QString NomeDestaMaquina() {
    char nome[256] = {};
    if (::gethostname(nome, sizeof nome - 1) != 0) {
        return {};
    }
    return QString::fromLocal8Bit(nome).toLower();
}

// An address literal in network order (4 or 16 bytes); empty when the
// text is no address.
QByteArray Endereco(const QString& texto) {
    const QByteArray t = texto.toLatin1();
    in6_addr seis{};
    if (::inet_pton(AF_INET6, t.constData(), &seis) == 1) {
        // An IPv4 address mapped into IPv6 is that IPv4 address.
        if (IN6_IS_ADDR_V4MAPPED(&seis)) {
            return QByteArray(reinterpret_cast<const char*>(&seis) + 12, 4);
        }
        return QByteArray(reinterpret_cast<const char*>(&seis), 16);
    }
    in_addr quatro{};
    if (::inet_pton(AF_INET, t.constData(), &quatro) == 1) {
        return QByteArray(reinterpret_cast<const char*>(&quatro), 4);
    }
    return {};
}

bool EnderecoDestaMaquina(const QByteArray& endereco) {
    static const QByteArray seisLocal = Endereco(QStringLiteral("::1"));
    if ((endereco.size() == 4 && static_cast<unsigned char>(endereco[0]) == 127) ||
        endereco == seisLocal) {
        return true;
    }
    ifaddrs* lista = nullptr;
    if (::getifaddrs(&lista) != 0) {
        return false;
    }
    bool achou = false;
    for (ifaddrs* i = lista; i != nullptr && !achou; i = i->ifa_next) {
        if (i->ifa_addr == nullptr) {
            continue;
        }
        if (i->ifa_addr->sa_family == AF_INET) {
            const auto* a = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
            achou = endereco == QByteArray(reinterpret_cast<const char*>(&a->sin_addr), 4);
        } else if (i->ifa_addr->sa_family == AF_INET6) {
            const auto* a = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr);
            achou = endereco == QByteArray(reinterpret_cast<const char*>(&a->sin6_addr), 16);
        }
    }
    ::freeifaddrs(lista);
    return achou;
}

// The uid of a listening socket on porta in one of /proc/net/tcp, tcp6.
std::optional<unsigned> DonoDaEscuta(const QString& tabela, int porta) {
    QFile f(tabela);
    if (!f.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    f.readLine();
    while (!f.atEnd()) {
        const QList<QByteArray> campos = f.readLine().simplified().split(' ');
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid ...
        if (campos.size() < 8 || campos[3] != "0A") {
            continue;
        }
        const qsizetype doisPontos = campos[1].lastIndexOf(':');
        bool ok = false;
        if (campos[1].mid(doisPontos + 1).toInt(&ok, 16) == porta && ok) {
            const unsigned uid = campos[7].toUInt(&ok);
            if (ok) {
                return uid;
            }
        }
    }
    return std::nullopt;
}

} // namespace

bool EhEstaMaquina(const QString& servidor) {
    QString s = servidor.trimmed().toLower();
    if (s.startsWith(QLatin1Char('[')) && s.endsWith(QLatin1Char(']'))) {
        s = s.mid(1, s.size() - 2);
    }
    if (s.isEmpty()) {
        return false;
    }
    if (s == QLatin1String("localhost") || s.endsWith(QLatin1String(".localhost")) ||
        s == QLatin1String("localhost.localdomain")) {
        return true;
    }
    const QByteArray endereco = Endereco(s);
    if (!endereco.isEmpty()) {
        return EnderecoDestaMaquina(endereco);
    }
    const QString nome = NomeDestaMaquina();
    if (nome.isEmpty()) {
        return false;
    }
    const auto curto = [](const QString& n) { return n.left(n.indexOf(QLatin1Char('.'))); };
    return s == nome || s == curto(nome) || curto(s) == nome;
}

std::optional<unsigned> GrupoDoServidor(int porta) {
    std::optional<unsigned> uid = DonoDaEscuta(QStringLiteral("/proc/net/tcp"), porta);
    if (!uid) {
        uid = DonoDaEscuta(QStringLiteral("/proc/net/tcp6"), porta);
    }
    if (!uid) {
        return std::nullopt;
    }
    passwd conta{};
    passwd* achada = nullptr;
    std::vector<char> memoria(16384);
    if (::getpwuid_r(*uid, &conta, memoria.data(), memoria.size(), &achada) != 0 ||
        achada == nullptr) {
        return std::nullopt;
    }
    return static_cast<unsigned>(conta.pw_gid);
}

std::unique_ptr<TnPastaServidor> TnPastaServidor::Criar(unsigned grupo, QString& erro) {
    QByteArray modelo =
        QFile::encodeName(QDir::tempPath() + QStringLiteral("/tornivo-servico-XXXXXX"));
    // mkdtemp makes it exclusively and 0700: nobody may reach it before its
    // group is the server's.
    if (::mkdtemp(modelo.data()) == nullptr) {
        erro = Motivo(errno);
        return nullptr;
    }
    if (::chown(modelo.constData(), static_cast<uid_t>(-1), grupo) != 0 ||
        ::chmod(modelo.constData(), 0770) != 0) {
        erro = Motivo(errno);
        ::rmdir(modelo.constData());
        return nullptr;
    }
    return std::unique_ptr<TnPastaServidor>(
        new TnPastaServidor(QFile::decodeName(modelo) + QLatin1Char('/'), grupo));
}

TnPastaServidor::TnPastaServidor(QString caminho, unsigned grupo)
    : FCaminho(std::move(caminho)), FGrupo(grupo) {}

TnPastaServidor::~TnPastaServidor() {
    for (const QString& f : FFeitos) {
        ::unlink(QFile::encodeName(f).constData());
    }
    // Something the server left here is not ours to delete: the folder stays.
    ::rmdir(QFile::encodeName(FCaminho).constData());
}

QString TnPastaServidor::CriarFila(const QString& nome, QString& erro) {
    const QString caminho = FCaminho + nome;
    const QByteArray c = QFile::encodeName(caminho);
    if (::mkfifo(c.constData(), 0600) != 0) {
        erro = Motivo(errno);
        return {};
    }
    FFeitos << caminho;
    // Through a descriptor, never the name again: the folder is the
    // server's to write too.
    const int fd = ::open(c.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    const bool ok =
        fd >= 0 && ::fchown(fd, static_cast<uid_t>(-1), FGrupo) == 0 && ::fchmod(fd, 0660) == 0;
    const int e = errno;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!ok) {
        erro = Motivo(e);
        return {};
    }
    return caminho;
}

QString TnPastaServidor::Copiar(const QString& origem, const QString& nome,
                                const std::atomic<bool>* cancelar, QString& erro) {
    const QString caminho = FCaminho + nome;
    const int entrada = ::open(QFile::encodeName(origem).constData(), O_RDONLY | O_CLOEXEC);
    if (entrada < 0) {
        erro = origem + QStringLiteral(": ") + Motivo(errno);
        return {};
    }
    const int saida = ::open(QFile::encodeName(caminho).constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (saida < 0) {
        erro = caminho + QStringLiteral(": ") + Motivo(errno);
        ::close(entrada);
        return {};
    }
    FFeitos << caminho;
    bool ok = ::fchown(saida, static_cast<uid_t>(-1), FGrupo) == 0 && ::fchmod(saida, 0640) == 0;
    int e = ok ? 0 : errno;
    std::vector<char> memoria;
    while (ok) {
        if (cancelar != nullptr && cancelar->load()) {
            ok = false;
            e = ECANCELED;
            break;
        }
        ssize_t n = ::copy_file_range(entrada, nullptr, saida, nullptr, 64 << 20, 0);
        if (n < 0 &&
            (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
            memoria.resize(1 << 20);
            n = ::read(entrada, memoria.data(), memoria.size());
            if (n > 0 && !EscreverTudo(saida, memoria.data(), static_cast<std::size_t>(n))) {
                n = -1;
            }
        }
        if (n == 0) {
            break;
        }
        if (n < 0 && errno != EINTR) {
            ok = false;
            e = errno;
        }
    }
    ::close(entrada);
    if (::close(saida) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        erro = caminho + QStringLiteral(": ") + Motivo(e);
        return {};
    }
    return caminho;
}

void TnPastaServidor::Esvaziar(const QString& caminho) {
    if (FFeitos.contains(caminho)) {
        ::truncate(QFile::encodeName(caminho).constData(), 0);
    }
}

TnLeituraFila::TnLeituraFila(QString fila, QString destino, const std::atomic<bool>* cancelar)
    : FFila(std::move(fila)), FDestino(std::move(destino)), FCancelar(cancelar) {}

TnLeituraFila::~TnLeituraFila() {
    Descartar();
}

bool TnLeituraFila::Iniciar(QString& erro) {
    // Not blocking: the server opens its end only once the tool has asked
    // it to, and a server that never does must not hang the run.
    FEntrada = ::open(QFile::encodeName(FFila).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (FEntrada < 0) {
        erro = FFila + QStringLiteral(": ") + Motivo(errno);
        return false;
    }
    // A larger pipe lets the server write on while this thread writes out.
    ::fcntl(FEntrada, F_SETPIPE_SZ, 1 << 20);
    FSaida = CriarArquivoExclusivo(FDestino, &erro);
    if (FSaida < 0) {
        ::close(FEntrada);
        FEntrada = -1;
        return false;
    }
    FCriado = true;
    FLinha = std::thread([this] { Ler(); });
    return true;
}

void TnLeituraFila::Ler() {
    std::vector<char> memoria(1 << 20);
    int esperasAposFim = 0;
    bool emendar = true;
    for (;;) {
        if (FDescartar.load() || (FCancelar != nullptr && FCancelar->load())) {
            break;
        }
        // Pipe to file inside the kernel; plain reads and writes where the
        // file system cannot take it.
        ssize_t n = -1;
        if (emendar) {
            n = ::splice(FEntrada, nullptr, FSaida, nullptr, memoria.size(),
                         SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
            if (n < 0 && errno == EINVAL) {
                emendar = false;
                continue;
            }
        } else {
            n = ::read(FEntrada, memoria.data(), memoria.size());
            if (n > 0 && !EscreverTudo(FSaida, memoria.data(), static_cast<std::size_t>(n))) {
                FErro = errno;
                break;
            }
        }
        if (n > 0) {
            FBytes += n;
            esperasAposFim = 0;
            continue;
        }
        if (n == 0) {
            // No writer: not yet come, or gone for good once the tool ended.
            if (FTerminou.load()) {
                break;
            }
            ::usleep(20000);
            continue;
        }
        if (errno == EAGAIN || errno == EINTR) {
            // The tool ended but the server still holds the pipe open: it
            // has nothing more to say that could make the file whole.
            if (FTerminou.load() && ++esperasAposFim > 300) {
                FErro = ETIMEDOUT;
                break;
            }
            pollfd p{FEntrada, POLLIN, 0};
            ::poll(&p, 1, 100);
            continue;
        }
        FErro = errno;
        break;
    }
    // Closing the pipe is what stops a server still writing into it.
    ::close(FEntrada);
    FEntrada = -1;
}

void TnLeituraFila::Parar() {
    if (FLinha.joinable()) {
        FLinha.join();
    }
}

bool TnLeituraFila::Concluir(QString& erro) {
    FTerminou = true;
    Parar();
    bool ok = FErro == 0 && FSaida >= 0 && !(FCancelar != nullptr && FCancelar->load());
    int e = FErro;
    // A tool that says it succeeded while nothing came through the pipe
    // made no dump.
    if (ok && FBytes == 0) {
        ok = false;
        e = ENODATA;
    }
    // No flush to the disk: like the dump gbak writes itself, the file lives
    // only until it is packed, and the archive is what must last.
    if (ok && ::close(FSaida) != 0) {
        ok = false;
        e = errno;
    } else if (!ok && FSaida >= 0) {
        ::close(FSaida);
    }
    FSaida = -1;
    if (!ok) {
        ::unlink(QFile::encodeName(FDestino).constData());
        erro = FDestino + QStringLiteral(": ") + Motivo(e == 0 ? ECANCELED : e);
    }
    FCriado = false;
    return ok;
}

void TnLeituraFila::Descartar() {
    FDescartar = true;
    FTerminou = true;
    Parar();
    if (FSaida >= 0) {
        ::close(FSaida);
        FSaida = -1;
    }
    if (FCriado) {
        ::unlink(QFile::encodeName(FDestino).constData());
        FCriado = false;
    }
}

} // namespace tn
