// Upload throughput of EnviarFTP against `curl -T` for the same archive and
// the same local FTP server (pyftpdlib on 127.0.0.1), alternating the two so
// that neither profits from a warmer cache.
//
//   entrega_bench [size in MiB, default 1024] [rounds, default 3]
//
// The archive and the server's root go to TN_BENCH_DIR when set, else to
// /dev/shm when it has room, so that the disk does not set the pace.

#include "apoio/TnArquivoBench.h"
#include "apoio/TnHostMudo.h"
#include "fixtures/ProcessoServidor.h"
#include "fixtures/ServidorFTP.h"
#include "tornivo/core/entrega/EnviarFTP.h"
#include "tornivo/core/etapa/TnContextoEtapa.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using tnb::GerarArquivo;
using tnb::Mibs;
using tnb::PastaBase;

int main(int argc, char** argv) {
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const int rodadas = argc > 2 ? QByteArray(argv[2]).toInt() : 3;
    // The product is 64-bit because mib is: 4096 MiB are 4294967296 bytes, one more than 32 bits
    // can hold.
    const qint64 bytes = mib * 1024 * 1024;

    // Asked before anything is written, so a machine without the server does not first spend time
    // on a large archive.
    if (!tnt::TServidorFTP::Disponivel()) {
        std::fprintf(stderr, "python3-pyftpdlib is not installed\n");
        return 2;
    }
    // Removes itself with all its contents when main returns, on the error paths too: the archive
    // and curl's config file, which holds the login, go with it.
    QTemporaryDir pasta(PastaBase(bytes) + QStringLiteral("/tn-bench-XXXXXX"));
    const QString nome = QStringLiteral("arquivo.zip");
    const QString local = pasta.filePath(nome);
    std::printf("archive: %lld MiB in %s\n", static_cast<long long>(mib), qPrintable(pasta.path()));
    // Written once and sent by both sides in every round, so the content cannot make a difference
    // between them.
    if (!GerarArquivo(local, bytes)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(local));
        return 2;
    }

    tnt::TServidorFTP servidor;
    if (!servidor.Iniciar()) {
        std::fprintf(stderr, "FTP server did not start: %s\n", qPrintable(servidor.Motivo()));
        return 2;
    }
    // The server's root is a temporary folder of its own; it may sit on disk.
    std::printf("server root: %s\n", qPrintable(servidor.Raiz()));

    // curl reads the login from a config file: never on its command line.
    const QString config = pasta.filePath(QStringLiteral("curl.cfg"));
    {
        // The block around f closes the file, and so flushes it, before curl is started and reads
        // it.
        QFile f(config);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("user = \"%1:%2\"\n")
                    .arg(servidor.Usuario(), servidor.Senha())
                    .toUtf8());
    }

    std::vector<double> nossos;
    std::vector<double> docurl;
    for (int r = 0; r < rodadas; ++r) {
        for (int lado = 0; lado < 2; ++lado) {
            // Swaps who goes first from round to round: in round 0 EnviarFTP runs first (0 + 0 is
            // even), in round 1 curl does (1 + 0 is odd).
            const bool nosso = (r + lado) % 2 == 0;
            const QString pastaRemota = nosso ? QStringLiteral("tn") : QStringLiteral("curl");
            // Done before the clock starts, so that neither side meets an older file with this
            // name, and the size check below cannot be satisfied by a leftover.
            QFile::remove(servidor.Raiz() + QLatin1Char('/') + pastaRemota + QLatin1Char('/') +
                          nome);
            QElapsedTimer t;
            t.start();
            bool ok = false;
            if (nosso) {
                // Configuration, context and report are new for each transfer, so an error text
                // found afterwards belongs to this transfer. Setting them up falls within the
                // measured time.
                tn::tornivo::TnConfigFTP c;
                c.Host = servidor.Host();
                c.Usuario = servidor.Usuario();
                c.Senha = servidor.Senha();
                c.Diretorio = pastaRemota;
                tnb::TnHostMudo host;
                tn::tornivo::TnCancelamento cancelamento;
                tn::tornivo::TnRelatorioErros relatorio;
                tn::tornivo::TnContextoEtapa contexto(host, cancelamento, relatorio);
                // EnviarFTP is given the bare file name; the folder it lies in comes from here,
                // with its trailing slash.
                contexto.FDirDestino = pasta.path() + QLatin1Char('/');
                tn::tornivo::EnviarFTP({nome}, c, contexto);
                // Transfer errors are read from the report: an empty text counts as success.
                const QString erro = relatorio.Texto();
                ok = erro.isEmpty();
                if (!ok) {
                    std::fprintf(stderr, "EnviarFTP: %s\n", qPrintable(erro));
                }
            } else {
                QString saida;
                // -sS silences curl's progress meter but keeps its error messages for the failure
                // line below. --ftp-create-dirs creates the remote folder, which does not exist
                // before the first upload. Exit code 0 counts as success.
                ok = tnt::ExecutarFerramenta(
                         QStringLiteral("curl"),
                         {QStringLiteral("-sS"), QStringLiteral("--ftp-create-dirs"),
                          QStringLiteral("-K"), config, QStringLiteral("-T"), local,
                          QStringLiteral("ftp://%1/%2/%3").arg(servidor.Host(), pastaRemota, nome)},
                         {}, &saida, 3600000) == 0;
                if (!ok) {
                    std::fprintf(stderr, "curl: %s\n", qPrintable(saida));
                }
            }
            // Read before the checks, so that looking up the remote file is not charged to the
            // transfer.
            const qint64 ns = t.nsecsElapsed();
            // Looks at the file straight in the server's root folder, not over FTP. A missing file
            // has size 0.
            const qint64 remoto = QFileInfo(servidor.Raiz() + QLatin1Char('/') + pastaRemota +
                                            QLatin1Char('/') + nome)
                                      .size();
            // The size must match to the byte, as a cut-off upload would otherwise pass for a fast
            // one. One failure ends the benchmark, so the medians rest on complete transfers only.
            if (!ok || remoto != bytes) {
                std::fprintf(stderr, "round %d %s failed (remote %lld bytes)\n", r,
                             nosso ? "EnviarFTP" : "curl", static_cast<long long>(remoto));
                return 1;
            }
            (nosso ? nossos : docurl).push_back(Mibs(bytes, ns));
            std::printf("round %d %-9s %8.1f MiB/s (%.2f s)\n", r, nosso ? "EnviarFTP" : "curl -T",
                        Mibs(bytes, ns), double(ns) / 1e9);
            std::fflush(stdout);
        }
        // Both uploaded copies go at the end of the round, so the server's root never holds more
        // than two archives at a time.
        QFile::remove(servidor.Raiz() + QStringLiteral("/tn/") + nome);
        QFile::remove(servidor.Raiz() + QStringLiteral("/curl/") + nome);
    }
    // With an even number of rounds Mediana takes the upper of the two middle values: of 4 speeds,
    // the third smallest.
    const double mNosso = tnb::Mediana(nossos);
    const double mCurl = tnb::Mediana(docurl);
    // Above 1 EnviarFTP is the faster: 300 against 250 MiB/s gives 1.200.
    std::printf("median: EnviarFTP %.1f MiB/s, curl -T %.1f MiB/s, ratio %.3f\n", mNosso, mCurl,
                mNosso / mCurl);
    return 0;
}
