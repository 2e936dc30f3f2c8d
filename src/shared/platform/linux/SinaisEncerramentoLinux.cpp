// Self-pipe: the handler only writes the signal's number into a pipe, which
// a socket notifier on the event loop's thread reads.
#include "shared/platform/SinaisEncerramento.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace tn {

namespace {

int gPipe[2] = {-1, -1};
std::atomic<bool> gInstalados{false};

void AoSinal(int sinal) {
    const int e = errno;
    const unsigned char n = static_cast<unsigned char>(sinal);
    // A full pipe already holds a pending request; nothing is lost.
    [[maybe_unused]] const ssize_t r = ::write(gPipe[1], &n, 1);
    errno = e;
}

bool Colocar() {
    struct sigaction acao {};
    acao.sa_handler = AoSinal;
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &acao, nullptr) == 0 && ::sigaction(SIGINT, &acao, nullptr) == 0;
}

} // namespace

bool InstalarSinaisEncerramento(QObject* dono, std::function<void(int)> aoReceber) {
    if (gPipe[0] < 0 && ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    auto* notificador = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, dono);
    QObject::connect(notificador, &QSocketNotifier::activated, dono,
                     [receber = std::move(aoReceber)] {
                         unsigned char n = 0;
                         while (::read(gPipe[0], &n, 1) == 1) {
                             receber(n);
                         }
                     });
    if (!Colocar()) {
        return false;
    }
    gInstalados = true;
    return true;
}

void RestaurarSinaisEncerramento() {
    if (gInstalados) {
        Colocar();
    }
}

} // namespace tn
