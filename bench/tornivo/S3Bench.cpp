// Upload of one archive to the loopback S3 servers the tests use: EnviarS3
// (parts of 64 MiB, four at a time) against curl's own Signature V4 upload in
// one PUT (`curl --aws-sigv4 aws:amz:REGION:s3 -T`), alternating the two,
// median of the rounds, on each server: s3rver (node, one thread, copies the
// parts into the object at the end) and OpenStack Swift's S3 API (proxy and
// object server with 4 workers each, a multipart object is a manifest of its
// parts). Both sides of a comparison run against the same server.
//
//   s3_bench [size in MiB, default 1024] [rounds, default 3] [s3rver|swift|ambos]
//
// Besides the times: the CPU seconds each server process (grouped by its
// role) and the uploading side (this process, or curl) spent per round.
// curl takes the key pair from a config file (-K), inside its URL (an access
// key of the form "account:user" cannot be given as curl's user), never from
// its command line. curl 7.88 does not send x-amz-content-sha256, which both
// servers require; the config adds it as UNSIGNED-PAYLOAD, which curl signs.
// The archive goes to TN_BENCH_DIR when set, else /dev/shm when it has room.

#include "apoio/TnHostMudo.h"
#include "fixtures/ProcessoServidor.h"
#include "fixtures/ServidorS3.h"
#include "fixtures/ServidorSwiftS3.h"
#include "tornivo/core/entrega/EnviarS3.h"
#include "tornivo/core/entrega/TnClienteS3.h"
#include "tornivo/core/etapa/TnContextoEtapa.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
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

// CPU seconds (user + system) of the server's processes, the launcher and
// all it started (Swift's servers leave its process group), by role: the
// word after "--servico" on the command line, else the program's name.
std::map<std::string, double> CpuServidor(pid_t raiz) {
    struct Processo {
        pid_t Pai = 0;
        double Cpu = 0;
        std::string Papel;
    };
    std::map<pid_t, Processo> todos;
    const double tique = double(::sysconf(_SC_CLK_TCK));
    for (const QString& nome : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const pid_t pid = nome.toInt();
        QFile stat(QStringLiteral("/proc/%1/stat").arg(nome));
        if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray linha = stat.readAll();
        // Fields after the name, which is in parentheses and may hold blanks.
        const QList<QByteArray> campos = linha.mid(linha.lastIndexOf(')') + 2).split(' ');
        if (campos.size() < 13) {
            continue;
        }
        QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(nome));
        cmd.open(QIODevice::ReadOnly);
        const QList<QByteArray> args = cmd.readAll().split('\0');
        Processo& p = todos[pid];
        p.Pai = campos[1].toInt();
        p.Cpu = double(campos[11].toLongLong() + campos[12].toLongLong()) / tique;
        p.Papel = QFileInfo(QString::fromLocal8Bit(args.value(0))).fileName().toStdString();
        for (qsizetype i = 0; i + 1 < args.size(); ++i) {
            if (args[i] == "--servico") {
                p.Papel = args[i + 1].toStdString();
            }
        }
    }
    std::map<std::string, double> cpu;
    for (const auto& [pid, p] : todos) {
        // A worker has its server's command line, so its role.
        const std::string& papel = p.Papel;
        for (pid_t a = pid; a > 1; a = todos.count(a) ? todos[a].Pai : 0) {
            if (a == raiz) {
                cpu[papel] += p.Cpu;
                break;
            }
        }
    }
    return cpu;
}

double CpuDe(int quem) {
    rusage u{};
    ::getrusage(quem, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct TnServidorBench {
    const char* Nome;
    QString Endpoint;
    QString Chave;
    QString Segredo;
    pid_t Grupo;
};

double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Alternating rounds of EnviarS3 and curl on one server; false when an
// upload failed or the object's size is wrong.
bool Comparar(const TnServidorBench& s, const QString& local, qint64 bytes, int rodadas,
              QTemporaryDir& pasta) {
    const QString nome = QFileInfo(local).fileName();
    std::printf("== %s at %s\n", s.Nome, qPrintable(s.Endpoint));
    const QString config = pasta.filePath(QStringLiteral("curl-%1.cfg").arg(s.Grupo));
    {
        QFile f(config);
        f.open(QIODevice::WriteOnly);
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QUrl base(s.Endpoint);
        f.write(QStringLiteral("url = \"http://%1:%2@%3:%4/backups/curl/%5\"\n"
                               "aws-sigv4 = \"aws:amz:us-east-1:s3\"\n"
                               "header = \"x-amz-content-sha256: UNSIGNED-PAYLOAD\"\n")
                    .arg(QString::fromLatin1(QUrl::toPercentEncoding(s.Chave)),
                         QString::fromLatin1(QUrl::toPercentEncoding(s.Segredo)), base.host(),
                         QString::number(base.port()), nome)
                    .toUtf8());
    }
    tn::tornivo::TnConfigS3 c;
    c.Endpoint = s.Endpoint;
    c.Bucket = QStringLiteral("backups");
    c.Chave = s.Chave;
    c.Segredo = s.Segredo;
    c.EstiloCaminho = true;
    tn::tornivo::TnClienteS3 cliente(c.Conexao());

    std::vector<double> nossos;
    std::vector<double> docurl;
    std::vector<double> partes;
    for (int r = 0; r < rodadas; ++r) {
        for (int lado = 0; lado < 2; ++lado) {
            const bool nosso = (r + lado) % 2 == 0;
            const QString prefixo = nosso ? QStringLiteral("tn") : QStringLiteral("curl");
            const QString chave = prefixo + QLatin1Char('/') + nome;
            const auto cpuAntes = CpuServidor(s.Grupo);
            const double euAntes = CpuDe(nosso ? RUSAGE_SELF : RUSAGE_CHILDREN);
            QElapsedTimer t;
            t.start();
            bool ok = false;
            qint64 partesNs = 0;
            if (nosso) {
                c.Prefixo = prefixo;
                TnHostPartes host(t);
                tn::tornivo::TnCancelamento cancelamento;
                tn::tornivo::TnRelatorioErros relatorio;
                tn::tornivo::TnContextoEtapa contexto(host, cancelamento, relatorio);
                contexto.FDirDestino = QFileInfo(local).path() + QLatin1Char('/');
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
                                              local},
                                             {}, &saida, 3600000) == 0;
                if (!ok) {
                    std::fprintf(stderr, "curl: %s\n", qPrintable(saida));
                }
            }
            const qint64 ns = t.nsecsElapsed();
            const double eu = CpuDe(nosso ? RUSAGE_SELF : RUSAGE_CHILDREN) - euAntes;
            const auto cpuDepois = CpuServidor(s.Grupo);
            qint64 remoto = -1;
            try {
                remoto = cliente.Cabeca(chave).Tamanho;
            } catch (const tn::tornivo::TnErroCurl& e) {
                std::fprintf(stderr, "HEAD: %s\n", qPrintable(e.Mensagem()));
            }
            if (!ok || remoto != bytes) {
                std::fprintf(stderr, "round %d %s failed (remote %lld bytes)\n", r,
                             nosso ? "EnviarS3" : "curl", static_cast<long long>(remoto));
                return false;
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
            std::printf("\n    CPU s: %s %.2f", nosso ? "EnviarS3" : "curl", eu);
            for (const auto& [papel, segundos] : cpuDepois) {
                const auto antes = cpuAntes.find(papel);
                std::printf(", %s %.2f", papel.c_str(),
                            segundos - (antes == cpuAntes.end() ? 0.0 : antes->second));
            }
            std::printf("\n");
            std::fflush(stdout);
            try {
                cliente.Apagar(chave);
            } catch (const tn::tornivo::TnErroCurl& e) {
                std::fprintf(stderr, "DELETE: %s\n", qPrintable(e.Mensagem()));
                return false;
            }
        }
    }
    const double mNosso = Mediana(nossos);
    const double mCurl = Mediana(docurl);
    std::printf("%s median: EnviarS3 %.1f MiB/s, curl --aws-sigv4 %.1f MiB/s, ratio %.3f\n", s.Nome,
                mNosso, mCurl, mNosso / mCurl);
    std::printf("%s median of the parts alone (until the last part was taken): %.1f MiB/s, "
                "ratio to curl %.3f\n",
                s.Nome, Mediana(partes), Mediana(partes) / mCurl);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const int rodadas = argc > 2 ? QByteArray(argv[2]).toInt() : 3;
    const QByteArray qual = argc > 3 ? QByteArray(argv[3]) : QByteArray("ambos");
    const qint64 bytes = mib * 1024 * 1024;
    QTemporaryDir pasta(PastaBase(3 * bytes) + QStringLiteral("/tn-bench-XXXXXX"));
    const QString local = pasta.filePath(QStringLiteral("arquivo.7z"));
    std::printf("archive: %lld MiB in %s\n", static_cast<long long>(mib), qPrintable(pasta.path()));
    if (!GerarArquivo(local, bytes)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(local));
        return 2;
    }
    int falhas = 0;
    if (qual == "s3rver" || qual == "ambos") {
        tnt::TServidorS3 servidor;
        if (!tnt::TServidorS3::Disponivel() || !servidor.Iniciar()) {
            std::fprintf(stderr, "s3rver did not start (scripts/setup.sh installs it): %s\n",
                         qPrintable(servidor.Motivo()));
            return 2;
        }
        falhas += !Comparar(
            {"s3rver", servidor.Endpoint(), servidor.Chave(), servidor.Segredo(), servidor.Pid()},
            local, bytes, rodadas, pasta);
    }
    if (qual == "swift" || qual == "ambos") {
        // Its storage beside the archive: /dev/shm, which has the extended
        // attributes Swift keeps its metadata in.
        tnt::TServidorSwiftS3 servidor;
        if (!tnt::TServidorSwiftS3::Disponivel() ||
            !servidor.IniciarEm(pasta.path(), {QStringLiteral("backups")}, 4)) {
            std::fprintf(stderr, "Swift did not start (scripts/setup.sh installs it): %s\n",
                         qPrintable(servidor.Motivo()));
            return 2;
        }
        falhas += !Comparar(
            {"swift", servidor.Endpoint(), servidor.Chave(), servidor.Segredo(), servidor.Pid()},
            local, bytes, rodadas, pasta);
    }
    return falhas ? 1 : 0;
}
