// Upload of one archive to the loopback S3 server the tests use (s3rver):
// EnviarS3 (parts of 64 MiB, four at a time) against curl's own Signature V4
// upload in one PUT (`curl --aws-sigv4 aws:amz:REGION:s3 -T`), alternating the
// two, median of the rounds.
//
//   s3_bench [size in MiB, default 1024] [rounds, default 3]
//
// curl takes the key pair from a config file (-K), never from its command
// line. curl 7.88 does not send x-amz-content-sha256, which the server
// requires; the config adds it as UNSIGNED-PAYLOAD, which curl then signs.
// The archive goes to TN_BENCH_DIR when set, else /dev/shm when it has room.

#include "apoio/TnHostMudo.h"
#include "fixtures/ProcessoServidor.h"
#include "fixtures/ServidorS3.h"
#include "tornivo/core/entrega/EnviarS3.h"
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

namespace {

QString PastaBase(qint64 bytes) {
    const QString pedida = qEnvironmentVariable("TN_BENCH_DIR");
    if (!pedida.isEmpty()) {
        return pedida;
    }
    const QStorageInfo shm(QStringLiteral("/dev/shm"));
    return shm.isValid() && shm.bytesAvailable() > 2 * bytes ? QStringLiteral("/dev/shm")
                                                             : QDir::tempPath();
}

bool GerarArquivo(const QString& caminho, qint64 bytes) {
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray bloco(1 << 20, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (qint64 escrito = 0; escrito < bytes; escrito += bloco.size()) {
        for (char& c : bloco) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<char>(x);
        }
        if (f.write(bloco.constData(), std::min<qint64>(bloco.size(), bytes - escrito)) < 0) {
            return false;
        }
    }
    return true;
}

// Notes when the last byte of the parts has gone: what follows is the
// server putting the object together (CompleteMultipartUpload) and the HEAD.
class TnHostPartes : public tnb::TnHostMudo {
public:
    explicit TnHostPartes(const QElapsedTimer& relogio) : FRelogio(relogio) {}
    void Progresso(qint64 posicao, qint64 maximo) override {
        if (maximo > 0 && posicao == maximo && FPartesNs == 0) {
            FPartesNs = FRelogio.nsecsElapsed();
        }
    }
    qint64 FPartesNs = 0;

private:
    const QElapsedTimer& FRelogio;
};

double Mibs(qint64 bytes, qint64 ns) {
    return double(bytes) / (1024.0 * 1024.0) / (double(ns) / 1e9);
}

} // namespace

int main(int argc, char** argv) {
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const int rodadas = argc > 2 ? QByteArray(argv[2]).toInt() : 3;
    const qint64 bytes = mib * 1024 * 1024;
    if (!tnt::TServidorS3::Disponivel()) {
        std::fprintf(stderr, "s3rver is not installed (scripts/setup.sh)\n");
        return 2;
    }
    QTemporaryDir pasta(PastaBase(bytes) + QStringLiteral("/tn-bench-XXXXXX"));
    const QString nome = QStringLiteral("arquivo.7z");
    const QString local = pasta.filePath(nome);
    std::printf("archive: %lld MiB in %s\n", static_cast<long long>(mib), qPrintable(pasta.path()));
    if (!GerarArquivo(local, bytes)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(local));
        return 2;
    }
    tnt::TServidorS3 servidor;
    if (!servidor.Iniciar()) {
        std::fprintf(stderr, "S3 server did not start: %s\n", qPrintable(servidor.Motivo()));
        return 2;
    }
    std::printf("server folder: %s\n", qPrintable(servidor.Pasta()));

    const QString config = pasta.filePath(QStringLiteral("curl.cfg"));
    {
        QFile f(config);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("user = \"%1:%2\"\naws-sigv4 = \"aws:amz:us-east-1:s3\"\n"
                               "header = \"x-amz-content-sha256: UNSIGNED-PAYLOAD\"\n")
                    .arg(servidor.Chave(), servidor.Segredo())
                    .toUtf8());
    }

    std::vector<double> nossos;
    std::vector<double> docurl;
    std::vector<double> partes;
    for (int r = 0; r < rodadas; ++r) {
        for (int lado = 0; lado < 2; ++lado) {
            const bool nosso = (r + lado) % 2 == 0;
            const QString prefixo = nosso ? QStringLiteral("tn") : QStringLiteral("curl");
            const QString objeto = servidor.ArquivoObjeto(QStringLiteral("backups"),
                                                          prefixo + QLatin1Char('/') + nome);
            QFile::remove(objeto);
            QElapsedTimer t;
            t.start();
            bool ok = false;
            qint64 partesNs = 0;
            if (nosso) {
                tn::tornivo::TnConfigS3 c;
                c.Endpoint = servidor.Endpoint();
                c.Bucket = QStringLiteral("backups");
                c.Prefixo = prefixo;
                c.Chave = servidor.Chave();
                c.Segredo = servidor.Segredo();
                c.EstiloCaminho = true;
                TnHostPartes host(t);
                tn::tornivo::TnCancelamento cancelamento;
                tn::tornivo::TnRelatorioErros relatorio;
                tn::tornivo::TnContextoEtapa contexto(host, cancelamento, relatorio);
                contexto.FDirDestino = pasta.path() + QLatin1Char('/');
                tn::tornivo::EnviarS3({nome}, c, contexto);
                ok = relatorio.Vazio();
                partesNs = host.FPartesNs;
                if (!ok) {
                    std::fprintf(stderr, "EnviarS3: %s\n", qPrintable(relatorio.Texto()));
                }
            } else {
                QString saida;
                ok = tnt::ExecutarFerramenta(QStringLiteral("curl"),
                                             {QStringLiteral("-sS"), QStringLiteral("--fail"),
                                              QStringLiteral("-K"), config, QStringLiteral("-T"),
                                              local,
                                              QStringLiteral("%1/backups/%2/%3")
                                                  .arg(servidor.Endpoint(), prefixo, nome)},
                                             {}, &saida, 3600000) == 0;
                if (!ok) {
                    std::fprintf(stderr, "curl: %s\n", qPrintable(saida));
                }
            }
            const qint64 ns = t.nsecsElapsed();
            const qint64 remoto = QFileInfo(objeto).size();
            if (!ok || remoto != bytes) {
                std::fprintf(stderr, "round %d %s failed (remote %lld bytes)\n", r,
                             nosso ? "EnviarS3" : "curl", static_cast<long long>(remoto));
                return 1;
            }
            (nosso ? nossos : docurl).push_back(Mibs(bytes, ns));
            std::printf("round %d %-16s %8.1f MiB/s (%.2f s)", r,
                        nosso ? "EnviarS3 (parts)" : "curl --aws-sigv4", Mibs(bytes, ns),
                        double(ns) / 1e9);
            if (nosso) {
                partes.push_back(Mibs(bytes, partesNs));
                std::printf("; parts sent in %.2f s (%.1f MiB/s), the server's assembly and "
                            "the HEAD %.2f s",
                            double(partesNs) / 1e9, Mibs(bytes, partesNs),
                            double(ns - partesNs) / 1e9);
            }
            std::printf("\n");
            std::fflush(stdout);
            QFile::remove(objeto);
        }
    }
    std::sort(nossos.begin(), nossos.end());
    std::sort(docurl.begin(), docurl.end());
    const double mNosso = nossos[nossos.size() / 2];
    const double mCurl = docurl[docurl.size() / 2];
    std::sort(partes.begin(), partes.end());
    std::printf("median: EnviarS3 %.1f MiB/s, curl --aws-sigv4 %.1f MiB/s, ratio %.3f\n", mNosso,
                mCurl, mNosso / mCurl);
    std::printf("median of the parts alone (until the last part was taken): %.1f MiB/s, "
                "ratio to curl %.3f\n",
                partes[partes.size() / 2], partes[partes.size() / 2] / mCurl);
    return 0;
}
