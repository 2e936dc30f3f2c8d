// Command-line front of the run's 7-Zip packer for the benchmark script:
//   sevenzip_bench [-p senha] [--cancelar-apos ms] pasta_destino caminho...
// All paths go into one archive "bench.7z" in pasta_destino, as one group of
// the plan (a folder is given with its trailing "/"), through the same lists,
// script and 7-Zip call as a run. With --cancelar-apos the packing is
// cancelled after that many milliseconds and the time until the packer has
// returned (7-Zip ended, partial archive removed) is printed.

#include "apoio/TnHostMudo.h"
#include "shared/programa/TnErro.h"
#include "tornivo/core/etapa/TnContextoEtapa.h"
#include "tornivo/core/pacote/TnCompactador7Zip.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace tn;
using namespace tn::tornivo;

int main(int argc, char** argv) {
    TnCompactador7Zip z;
    tnb::TnHostMudo host;
    TnCancelamento cancelamento;
    TnRelatorioErros relatorio;
    TnContextoEtapa contexto(host, cancelamento, relatorio);
    long cancelarApos = -1;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (i + 1 < argc && std::strcmp(argv[i], "-p") == 0) {
            contexto.FPassword = QString::fromLocal8Bit(argv[++i]);
        } else if (i + 1 < argc && std::strcmp(argv[i], "--cancelar-apos") == 0) {
            cancelarApos = std::atol(argv[++i]);
        } else {
            std::fprintf(stderr, "opção desconhecida: %s\n", argv[i]);
            return 2;
        }
    }
    if (argc - i < 2) {
        std::fprintf(stderr, "uso: %s [-p senha] [--cancelar-apos ms] destino caminho...\n",
                     argv[0]);
        return 2;
    }
    if (!z.Localizar7Zip()) {
        std::fprintf(stderr, "%s\n", qPrintable(Texto7ZipNaoEncontrado()));
        return 1;
    }
    contexto.FDirDestino =
        QDir(QString::fromLocal8Bit(argv[i++])).absolutePath() + QLatin1Char('/');
    TBackupFile grupo;
    for (; i < argc; ++i) {
        const QFileInfo fonte(QString::fromLocal8Bit(argv[i]));
        const QString caminho =
            fonte.absoluteFilePath() + (fonte.isDir() ? QStringLiteral("/") : QString());
        grupo.BackupItems.append(TBackupItem::DoTexto(caminho));
    }
    grupo.FileBackup.append(QStringLiteral("bench.7z"));
    QFile::remove(contexto.FDirDestino + grupo.FileBackup.first());

    std::chrono::steady_clock::time_point pedido;
    std::thread cancelador;
    if (cancelarApos >= 0) {
        cancelador = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(cancelarApos));
            pedido = std::chrono::steady_clock::now();
            cancelamento.Cancelar();
        });
    }
    try {
        z.Compactar7Zip({grupo}, contexto);
    } catch (const TnErro& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Mensagem()));
        if (cancelador.joinable()) {
            cancelador.join();
        }
        return 1;
    }
    const auto fim = std::chrono::steady_clock::now();
    if (cancelador.joinable()) {
        cancelador.join();
        std::printf("cancel: %.1f ms from the request to the packer's return, %s\n",
                    std::chrono::duration<double, std::milli>(fim - pedido).count(),
                    QFileInfo::exists(contexto.FDirDestino + QStringLiteral("bench.7z"))
                        ? "archive left behind"
                        : "no archive left");
        return 0;
    }
    if (!relatorio.Vazio()) {
        std::fprintf(stderr, "%s\n", qPrintable(relatorio.Texto()));
        return 1;
    }
    std::printf("%s\n", qPrintable(contexto.FDirDestino + grupo.FileBackup.first()));
    return 0;
}
