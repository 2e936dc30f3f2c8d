// Upload throughput of EnviarSFTP against `curl -T` for the same archive, the
// same key and the same OpenSSH server on 127.0.0.1 (the test fixture's
// sshd), alternating the two so that neither profits from a warmer cache.
//
//   sftp_bench [size in MiB, default 1024] [rounds, default 3]
//
// The archive goes to TN_BENCH_DIR when set, else to /dev/shm when it has
// room; the server writes into its own temporary folder.

#include "apoio/TnArquivoBench.h"
#include "apoio/TnHostMudo.h"
#include "fixtures/ProcessoServidor.h"
#include "fixtures/ServidorSFTP.h"
#include "tornivo/core/entrega/EnviarSFTP.h"
#include "tornivo/core/etapa/TnContextoEtapa.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

// Times the upload of one generated archive through EnviarSFTP and through curl, both against a
// private sshd, and prints each rate and the two medians. The server has to be running before its
// known_hosts line can be written, and HOME has to point at that file before the first upload.
// Each round runs both clients, checks the size of what arrived and deletes it again. Exit code 2
// means the setup failed, 1 that an upload failed or arrived with the wrong size, and 0 that the
// rounds completed.
int main(int argc, char** argv) {
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const int rodadas = argc > 2 ? QByteArray(argv[2]).toInt() : 3;
    // The product needs 64 bits: 2048 MiB is already 2147483648 bytes, one more than a 32-bit int
    // holds.
    const qint64 bytes = mib * 1024 * 1024;

    if (!tnt::TServidorSFTP::Disponivel()) {
        std::fprintf(stderr, "openssh-server is not installed\n");
        return 2;
    }
    // The folder and everything in it are deleted when pasta goes out of scope, on the early
    // returns too.
    QTemporaryDir pasta(tnb::PastaBase(bytes) + QStringLiteral("/tn-bench-XXXXXX"));
    const QString nome = QStringLiteral("arquivo.zip");
    const QString local = pasta.filePath(nome);
    std::printf("archive: %lld MiB in %s\n", static_cast<long long>(mib), qPrintable(pasta.path()));
    if (!tnb::GerarArquivo(local, bytes)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(local));
        return 2;
    }
    tnt::TServidorSFTP servidor;
    if (!servidor.Iniciar()) {
        std::fprintf(stderr, "sshd did not start: %s\n", qPrintable(servidor.Motivo()));
        return 2;
    }
    std::printf("server folder: %s\n", qPrintable(servidor.Raiz()));
    // Both clients read known_hosts of the same private home.
    const QString home = pasta.filePath(QStringLiteral("home"));
    QDir().mkpath(home + QStringLiteral("/.ssh"));
    {
        // The inner block closes the file, which flushes the line to disk before a client looks
        // for it.
        QFile f(home + QStringLiteral("/.ssh/known_hosts"));
        f.open(QIODevice::WriteOnly);
        f.write(servidor.LinhaHostsConhecidos().toUtf8() + '\n');
    }
    qputenv("HOME", home.toUtf8());

    std::vector<double> nossos;
    std::vector<double> docurl;
    for (int r = 0; r < rodadas; ++r) {
        for (int lado = 0; lado < 2; ++lado) {
            // Parity swaps the order: round 0 runs EnviarSFTP and then curl, round 1 runs curl
            // first.
            const bool nosso = (r + lado) % 2 == 0;
            const QString remota =
                servidor.Raiz() + (nosso ? QStringLiteral("/tn") : QStringLiteral("/curl"));
            // A file left at the target could otherwise pass the size check below without any
            // upload.
            QFile::remove(remota + QLatin1Char('/') + nome);
            QElapsedTimer t;
            // The clock covers the setup of the context on one side and the start of the curl
            // process on the other, so both figures include connecting.
            t.start();
            bool ok = false;
            if (nosso) {
                tn::tornivo::TnConfigSFTP c;
                c.Host = servidor.Host();
                c.Porta = QString::number(servidor.Porta());
                c.Usuario = servidor.Usuario();
                c.Chave = servidor.Chave();
                c.Diretorio = remota;
                tnb::TnHostMudo host;
                tn::tornivo::TnCancelamento cancelamento;
                tn::tornivo::TnRelatorioErros relatorio;
                tn::tornivo::TnContextoEtapa contexto(host, cancelamento, relatorio);
                // The file list holds the bare name, so the local folder reaches EnviarSFTP only
                // through this field.
                contexto.FDirDestino = pasta.path() + QLatin1Char('/');
                tn::tornivo::EnviarSFTP({nome}, c, contexto);
                ok = relatorio.Vazio();
                if (!ok) {
                    std::fprintf(stderr, "EnviarSFTP: %s\n", qPrintable(relatorio.Texto()));
                }
            } else {
                QString saida;
                // The colon after the user gives curl an empty password, which stops it from
                // prompting. The remote path is absolute and brings its own slash, so nothing
                // separates port and path in the URL.
                ok = tnt::ExecutarFerramenta(
                         QStringLiteral("curl"),
                         {QStringLiteral("-sS"), QStringLiteral("--ftp-create-dirs"),
                          QStringLiteral("--key"), servidor.Chave(), QStringLiteral("--pubkey"),
                          QString(), QStringLiteral("-u"), servidor.Usuario() + QLatin1Char(':'),
                          QStringLiteral("-T"), local,
                          QStringLiteral("sftp://%1:%2%3/%4")
                              .arg(servidor.Host())
                              .arg(servidor.Porta())
                              .arg(remota, nome)},
                         {}, &saida, 3600000) == 0;
                if (!ok) {
                    std::fprintf(stderr, "curl: %s\n", qPrintable(saida));
                }
            }
            const qint64 ns = t.nsecsElapsed();
            // The server writes to this machine, so the result can be measured directly; a missing
            // file gives size 0.
            const qint64 remoto = QFileInfo(remota + QLatin1Char('/') + nome).size();
            if (!ok || remoto != bytes) {
                std::fprintf(stderr, "round %d %s failed (remote %lld bytes)\n", r,
                             nosso ? "EnviarSFTP" : "curl", static_cast<long long>(remoto));
                return 1;
            }
            (nosso ? nossos : docurl).push_back(tnb::Mibs(bytes, ns));
            std::printf("round %d %-10s %8.1f MiB/s (%.2f s)\n", r,
                        nosso ? "EnviarSFTP" : "curl -T", tnb::Mibs(bytes, ns), double(ns) / 1e9);
            std::fflush(stdout);
            QFile::remove(remota + QLatin1Char('/') + nome);
        }
    }
    // The median keeps one slow round from shifting the result: 800, 900 and 100 give 800.
    const double mNosso = tnb::Mediana(nossos);
    const double mCurl = tnb::Mediana(docurl);
    // A ratio above 1 means EnviarSFTP was faster; 450 against 500 MiB/s prints 0.900.
    std::printf("median: EnviarSFTP %.1f MiB/s, curl -T %.1f MiB/s, ratio %.3f\n", mNosso, mCurl,
                mNosso / mCurl);
    return 0;
}
