#include "shared/platform/TnProcessoFilho.h"
#include "shared/processo/LocalizarPrograma.h"
#include "shared/tempo/TnRelogio.h"

#include <QFile>
#include <QHash>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace tn {

namespace {

// How long a cancelled tool may take to end on its own before it is killed.
constexpr int kEsperaEducadaMs = 3000;

void Fechar(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// The caller's environment with the command's variables added or replaced.
std::vector<QByteArray> MontarAmbiente(const TnComando& comando) {
    QHash<QByteArray, qsizetype> posicao;
    std::vector<QByteArray> itens;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const QByteArray item(*e);
        const qsizetype igual = item.indexOf('=');
        posicao.insert(igual < 0 ? item : item.left(igual), qsizetype(itens.size()));
        itens.push_back(item);
    }
    for (const auto& [nome, valor] : comando.ambiente) {
        const QByteArray n = QFile::encodeName(nome);
        const QByteArray item = n + '=' + valor.toLocal8Bit();
        const auto it = posicao.constFind(n);
        if (it != posicao.constEnd()) {
            itens[size_t(it.value())] = item;
        } else {
            posicao.insert(n, qsizetype(itens.size()));
            itens.push_back(item);
        }
    }
    return itens;
}

} // namespace

struct TnProcessoFilho::Dados {
    pid_t pid = -1;
    bool colhido = true;
    int status = 0;
    int leitura = -1; // read end of the output pipe
    int escrita = -1; // our end of the standard input socket
    QByteArray entrada;
    qsizetype enviado = 0;

    // True when the child has ended; it is not reaped, so its group id
    // cannot be taken by another process while we still signal the group.
    bool Acabou() const {
        if (colhido) {
            return true;
        }
        siginfo_t info{};
        return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == pid;
    }

    void Colher(bool bloquear) {
        if (colhido) {
            return;
        }
        int st = 0;
        pid_t r;
        do {
            r = ::waitpid(pid, &st, bloquear ? 0 : WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r == pid) {
            colhido = true;
            status = st;
        } else if (r < 0) {
            // Someone else reaped it (a SIGCHLD handler of the host); its
            // status is lost, which reads as "cannot be read".
            colhido = true;
            status = -1;
        }
    }

    void EnviarEntrada() {
        while (escrita >= 0 && enviado < entrada.size()) {
            const ssize_t n = ::send(escrita, entrada.constData() + enviado,
                                     size_t(entrada.size() - enviado), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                enviado += n;
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return;
            } else {
                break; // the tool closed its input: it wants no more
            }
        }
        Fechar(escrita);
    }
};

TnProcessoFilho::TnProcessoFilho() : d(std::make_unique<Dados>()) {}

TnProcessoFilho::~TnProcessoFilho() {
    if (!d->colhido) {
        Terminar();
    }
    Fechar(d->leitura);
    Fechar(d->escrita);
}

TnProcessoFilho::TnInicio TnProcessoFilho::Iniciar(const TnComando& comando, int& erro) {
    erro = 0;
    int saida[2];
    if (::pipe2(saida, O_CLOEXEC) != 0) {
        erro = errno;
        return TnInicio::FalhaCanal;
    }
    // A socket rather than a pipe for the input: a tool that closes its input
    // early must not kill this process with SIGPIPE (send has MSG_NOSIGNAL).
    int entrada[2] = {-1, -1};
    if (!comando.entrada.isEmpty() &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, entrada) != 0) {
        erro = errno;
        ::close(saida[0]);
        ::close(saida[1]);
        return TnInicio::FalhaCanal;
    }

    QString caminho = comando.programa;
    if (!caminho.contains(QLatin1Char('/'))) {
        caminho = LocalizarPrograma(caminho);
    }
    const QByteArray programa = QFile::encodeName(caminho);
    std::vector<QByteArray> args;
    args.push_back(QFile::encodeName(comando.programa));
    for (const QString& a : comando.argumentos) {
        args.push_back(a.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<QByteArray> amb = MontarAmbiente(comando);
    std::vector<char*> envp;
    for (QByteArray& e : amb) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    const QByteArray pasta = QFile::encodeName(comando.pasta);
    sigset_t vazio;
    sigemptyset(&vazio);
    // The child tells why it could not start through this pipe; exec closes
    // it, so an empty read means the program runs.
    int aviso[2];
    if (::pipe2(aviso, O_CLOEXEC) != 0) {
        erro = errno;
        ::close(saida[0]);
        ::close(saida[1]);
        if (entrada[0] >= 0) {
            ::close(entrada[0]);
            ::close(entrada[1]);
        }
        return TnInicio::FalhaCanal;
    }
    const pid_t pai = ::getpid();
    pid_t pid = caminho.isEmpty() ? -1 : ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec: the other threads
        // of this process may hold any lock at the moment of the fork.
        //
        // The tool dies with the thread that started it (which waits for it
        // until it ends): after a kill -9 of this program, a gbak left
        // running would keep writing a dump nobody takes and keep the
        // database open for the next run. A parent already gone before this
        // line is seen by its pid.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != pai) {
            ::_exit(127);
        }
        ::setpgid(0, 0);
        struct sigaction padrao {};
        padrao.sa_handler = SIG_DFL;
        for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGCHLD}) {
            ::sigaction(s, &padrao, nullptr);
        }
        ::sigprocmask(SIG_SETMASK, &vazio, nullptr);
        int falha = 0;
        const int fdEntrada =
            entrada[1] >= 0 ? entrada[1] : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fdEntrada < 0 || ::dup2(fdEntrada, STDIN_FILENO) < 0 ||
            ::dup2(saida[1], STDOUT_FILENO) < 0 || ::dup2(saida[1], STDERR_FILENO) < 0 ||
            (!pasta.isEmpty() && ::chdir(pasta.constData()) != 0)) {
            falha = errno;
        } else {
            ::execve(programa.constData(), argv.data(), envp.data());
            falha = errno;
        }
        [[maybe_unused]] const ssize_t escrito = ::write(aviso[1], &falha, sizeof falha);
        ::_exit(127);
    }
    int r = caminho.isEmpty() ? ENOENT : (pid < 0 ? errno : 0);
    ::close(aviso[1]);
    if (pid > 0) {
        int falha = 0;
        ssize_t lidos;
        do {
            lidos = ::read(aviso[0], &falha, sizeof falha);
        } while (lidos < 0 && errno == EINTR);
        if (lidos == sizeof falha) {
            // It never ran: reaped here, as a spawn that failed leaves nothing.
            int st = 0;
            while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
            }
            r = falha != 0 ? falha : ENOEXEC;
        }
    }
    ::close(aviso[0]);
    ::close(saida[1]);
    if (entrada[1] >= 0) {
        ::close(entrada[1]);
    }
    if (r != 0) {
        erro = r;
        ::close(saida[0]);
        if (entrada[0] >= 0) {
            ::close(entrada[0]);
        }
        return TnInicio::FalhaInicio;
    }
    d->pid = pid;
    d->colhido = false;
    d->leitura = saida[0];
    d->escrita = entrada[0];
    d->entrada = comando.entrada;
    d->enviado = 0;
    d->EnviarEntrada();
    return TnInicio::Iniciado;
}

TnProcessoFilho::TnLeitura TnProcessoFilho::Ler(QByteArray& destino, int maximo, int esperaMs) {
    if (d->leitura < 0) {
        return TnLeitura::Fim;
    }
    pollfd fds[2] = {{d->leitura, POLLIN, 0}, {d->escrita, POLLOUT, 0}};
    const nfds_t n = d->escrita >= 0 ? 2 : 1;
    int r = ::poll(fds, n, esperaMs);
    if (r < 0) {
        return errno == EINTR ? TnLeitura::Nada : TnLeitura::Fim;
    }
    if (n == 2 && fds[1].revents != 0) {
        d->EnviarEntrada();
    }
    if (fds[0].revents == 0) {
        return TnLeitura::Nada;
    }
    const qsizetype antes = destino.size();
    destino.resize(antes + maximo);
    ssize_t lidos;
    do {
        lidos = ::read(d->leitura, destino.data() + antes, size_t(maximo));
    } while (lidos < 0 && errno == EINTR);
    destino.resize(antes + (lidos > 0 ? lidos : 0));
    if (lidos <= 0) {
        Fechar(d->leitura);
        return TnLeitura::Fim;
    }
    return TnLeitura::Dados;
}

bool TnProcessoFilho::Terminou() {
    if (d->Acabou()) {
        d->Colher(true);
        return true;
    }
    return false;
}

bool TnProcessoFilho::Aguardar(int esperaMs) {
    const std::int64_t limite = TnRelogio::Ms() + esperaMs;
    for (;;) {
        if (Terminou()) {
            return true;
        }
        if (TnRelogio::Ms() >= limite) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int TnProcessoFilho::CodigoSaida() const {
    if (!d->colhido || d->status == -1 || !WIFEXITED(d->status)) {
        return -1;
    }
    return WEXITSTATUS(d->status);
}

void TnProcessoFilho::Terminar() {
    if (d->colhido) {
        return;
    }
    Fechar(d->escrita);
    ::kill(-d->pid, SIGTERM);
    const std::int64_t limite = TnRelogio::Ms() + kEsperaEducadaMs;
    while (!d->Acabou() && TnRelogio::Ms() < limite) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The leader is not reaped yet, so the group id still names our group:
    // whatever the tool started and left behind goes too.
    ::kill(-d->pid, SIGKILL);
    d->Colher(true);
}

} // namespace tn
