// Throughput of the process runners (lines per second through the handler,
// bytes per second through the console capture), how soon a cancel ends a
// silent tool, and the time to read the version of Firebird's binaries.
#include "shared/firebird/InstalacaoFirebird.h"
#include "shared/firebird/VersaoArquivo.h"
#include "shared/processo/ExecutarCapturando.h"
#include "shared/processo/ExecutarComando.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <thread>

using namespace tn;

namespace {
// Wraps a script as "/bin/sh -c script", so the starting of the shell is part of each time
// measured with it.
TnComando sh(const QString& script) {
    TnComando c;
    c.programa = QStringLiteral("/bin/sh");
    c.argumentos = {QStringLiteral("-c"), script};
    return c;
}
} // namespace

int main() {
    // Both runners get the same two million lines, which makes their two figures comparable.
    const int linhas = 2000000;
    qint64 recebidas = 0;
    qint64 caracteres = 0;
    QElapsedTimer t;
    t.start();
    // The handler only counts, so the time is that of the runner, the shell and seq. The line
    // sizes are added up to show how much text came through.
    ExecutarComando(sh(QStringLiteral("seq 1 %1").arg(linhas)), [&](const QString& l, bool&) {
        ++recebidas;
        caracteres += l.size();
    });
    const double s = double(t.nsecsElapsed()) / 1e9;
    std::printf("ExecutarComando: %lld lines (%lld chars) in %.3f s = %.0f lines/s\n",
                static_cast<long long>(recebidas), static_cast<long long>(caracteres), s,
                recebidas / s);

    t.restart();
    const TnCaptura c = ExecutarCapturando(sh(QStringLiteral("seq 1 %1").arg(linhas)));
    const double s2 = double(t.nsecsElapsed()) / 1e9;
    // seq prints plain ASCII, so the number of characters is also the number of bytes, and
    // dividing by 1e6 gives MB/s.
    std::printf("ExecutarCapturando: %lld chars in %.3f s = %.1f MB/s\n",
                static_cast<long long>(c.texto.size()), s2, c.texto.size() / s2 / 1e6);

    for (int i = 0; i < 3; ++i) {
        std::atomic<bool> cancelar{false};
        QElapsedTimer quando;
        // The clock starts just before the atomic flag is set, so whoever sees the flag also sees
        // a started clock, and the 200 ms of waiting stay out of the result.
        std::thread cancelador([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            quando.start();
            cancelar = true;
        });
        // exec replaces the shell by sleep, leaving a single process to end. It prints nothing, so
        // no output line can wake the runner and only the flag cuts the 60 seconds short.
        const int codigo = ExecutarComando(sh(QStringLiteral("exec sleep 60")), {}, &cancelar);
        const double ms = double(quando.nsecsElapsed()) / 1e6;
        // The thread uses quando and cancelar of this round by reference, so it must end before
        // they go out of scope; destroying an unjoined std::thread would also terminate the
        // program.
        cancelador.join();
        std::printf("cancel of a silent tool: exit %d, %.1f ms after the request\n", codigo, ms);
    }

    // The plugin path is appended without a separator, so raiz has to end with a slash.
    const QString raiz = DiretorioFirebird();
    for (const QString& arquivo :
         {ClienteFirebird(), raiz + QStringLiteral("plugins/libEngine12.so"),
          QStringLiteral("/usr/bin/gbak")}) {
        // A file that this machine does not have is left out instead of being timed as a failed
        // read.
        if (!QFileInfo::exists(arquivo)) {
            continue;
        }
        QString v;
        t.restart();
        // The mean of 20 reads is printed; the first may come from disk, the later ones mostly
        // from the page cache.
        for (int i = 0; i < 20; ++i) {
            v = VersaoArquivo(arquivo);
        }
        std::printf("VersaoArquivo %s (%lld bytes): %s in %.2f ms\n", qPrintable(arquivo),
                    static_cast<long long>(QFileInfo(arquivo).size()), qPrintable(v),
                    double(t.nsecsElapsed()) / 20 / 1e6);
    }
    return 0;
}
