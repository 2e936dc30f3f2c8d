// What the dump step adds to gbak itself: the same database dumped by a bare
// gbak run (its output to /dev/null) and by BackupFirebird (tool alignment,
// the runner reading gbak's output, the dump and log names), alternately, so
// both meet the same page cache. With --restore the step also restores the
// dump over the database, against a bare gbak backup, move and restore.
//
//   dump_bench DATABASE OUT_DIR [REPETITIONS] [--restore]

#include "apoio/TnHostMudo.h"
#include "shared/processo/LocalizarPrograma.h"
#include "shared/programa/TnConfig.h"
#include "shared/programa/TnErro.h"
#include "tornivo/core/dump/BackupFirebird.h"
#include "tornivo/core/dump/TnArquivosDump.h"
#include "tornivo/core/dump/TnLoginFirebird.h"
#include "tornivo/core/etapa/TnContextoEtapa.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

extern char** environ;

namespace {

int Rodar(const QStringList& argumentos) {
    std::vector<QByteArray> bytes;
    for (const QString& a : argumentos) {
        bytes.push_back(QFile::encodeName(a));
    }
    std::vector<char*> argv;
    for (QByteArray& b : bytes) {
        argv.push_back(b.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&acoes, 1, 2);
    pid_t pid = -1;
    const int r = posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    if (r != 0) {
        return -2;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double Segundos(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e9;
}

double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool comRestore = args.removeAll(QStringLiteral("--restore")) > 0;
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: dump_bench DATABASE OUT_DIR [REPETITIONS] [--restore]\n");
        return 2;
    }
    const QString base = QFileInfo(args[0]).absoluteFilePath();
    const QString saida = QDir(args[1]).absolutePath() + QLatin1Char('/');
    const int repeticoes = args.size() > 2 ? args[2].toInt() : 5;
    const QString gbak = tn::LocalizarPrograma(QStringLiteral("gbak"));
    if (gbak.isEmpty() || !QFileInfo::exists(base)) {
        std::fprintf(stderr, "gbak or the database is missing\n");
        return 2;
    }
    qputenv("ISC_USER", "SYSDBA");
    QDir().mkpath(saida + QStringLiteral("gbak"));
    const QString dumpPuro = saida + QStringLiteral("gbak/puro.fbk");
    const QString logPuro = dumpPuro + QStringLiteral(".log");
    const QString velho = base + QStringLiteral(".puro-velho");

    tn::tornivo::TnParametrosBackupFirebird p;
    p.Bases = {{{}, {}, base, QStringLiteral("SYSDBA"), {}}};
    p.CheckBoxRestore = comRestore;
    tn::TnConfig config;
    p.Config = &config;
    tnb::TnHostMudo host;
    tn::tornivo::TnCancelamento cancelamento;
    tn::tornivo::TnRelatorioErros erros;
    tn::tornivo::TnContextoEtapa contexto(host, cancelamento, erros);
    contexto.FDirDestino = saida;

    const QString dumpPasso =
        tn::tornivo::ArquivosDump(tn::tornivo::EspecificacaoBase(p.Bases[0]), saida).Dump;
    const auto puro = [&]() -> double {
        QFile::remove(dumpPuro);
        QFile::remove(logPuro);
        ::sync();
        QElapsedTimer t;
        t.start();
        if (Rodar({gbak, QStringLiteral("-Backup"), QStringLiteral("-z"), base, dumpPuro,
                   QStringLiteral("-v"), QStringLiteral("-y"), logPuro}) != 0) {
            return -1;
        }
        if (comRestore) {
            QFile::remove(logPuro);
            if (!QFile::rename(base, velho) ||
                Rodar({gbak, QStringLiteral("-c"), QStringLiteral("-v"), dumpPuro, base,
                       QStringLiteral("-y"), logPuro}) != 0 ||
                !QFile::remove(velho)) {
                return -1;
            }
        }
        return Segundos(t);
    };
    const auto passo = [&]() -> double {
        // A run deletes its dumps after packing: gbak meets no old file.
        QFile::remove(dumpPasso);
        ::sync();
        QElapsedTimer t;
        t.start();
        try {
            tn::tornivo::BackupFirebird(p, contexto);
        } catch (const tn::TnErro& e) {
            std::fprintf(stderr, "BackupFirebird: %s\n", qPrintable(e.Mensagem()));
            return -1;
        }
        return Segundos(t);
    };

    std::vector<double> puros, passos;
    for (int i = 0; i <= repeticoes; ++i) {
        // Alternating the order spreads the cost of writing back the other
        // run's dump evenly over both.
        double tp = 0;
        double ts = 0;
        if (i % 2 == 0) {
            tp = puro();
            ts = passo();
        } else {
            ts = passo();
            tp = puro();
        }
        if (tp < 0 || ts < 0) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        // The first round fills the page cache for both and is not counted.
        if (i > 0) {
            puros.push_back(tp);
            passos.push_back(ts);
        }
        std::printf("round %d%s: gbak %.3f s, step %.3f s\n", i, i == 0 ? " (warm-up)" : "", tp,
                    ts);
        std::fflush(stdout);
    }
    const double mp = Mediana(puros);
    const double ms = Mediana(passos);
    std::printf("%s of %.0f MB, median of %d: gbak %.3f s, step %.3f s, overhead %+.1f%%\n",
                comRestore ? "dump and restore" : "dump", double(QFileInfo(base).size()) / 1e6,
                repeticoes, mp, ms, mp > 0 ? (ms - mp) / mp * 100 : 0);
    return 0;
}
