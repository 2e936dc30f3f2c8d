// The cost of the proof of restore against gbak's own dump, and the cost of
// reading an archive back against packing it.
//
//   prova_bench prova DATABASE OUT_DIR   gbak -b -v of the database (bare),
//                                        then the proof of that dump: scratch
//                                        restore, gfix -v -full -n, counts
//   prova_bench leitura [-p PASSWORD] [-s SEGMENT_BYTES] OUT_DIR PATH...
//                                        the files and folders packed by the
//                                        ZIP packer the run uses, then read
//                                        back by the read-back check (with
//                                        the packer's index, as a run does,
//                                        and without, as an older archive)

#include "apoio/TnHostMudo.h"
#include "shared/processo/ExecutarComando.h"
#include "shared/processo/LocalizarPrograma.h"
#include "tornivo/core/conferencia/LeitorZip.h"
#include "tornivo/core/dump/ComandosGbak.h"
#include "tornivo/core/dump/TnLoginFirebird.h"
#include "tornivo/core/etapa/TnCancelamento.h"
#include "tornivo/core/etapa/TnContextoEtapa.h"
#include "tornivo/core/etapa/TnRelatorioErros.h"
#include "tornivo/core/pacote/TnZipBackup.h"
#include "tornivo/core/prova/TnProvaRestauracao.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

double Segundos(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

// Returns 0 only when gbak exits with 0 and the proof confirms the dump. A gbak failure returns
// before the cleanup, so whatever dump and log it wrote stay in the folder until the next call
// removes them.
int Prova(const QString& banco, const QString& pasta) {
    const QString dump = pasta + QStringLiteral("/bench.FBK");
    const QString log = dump + QStringLiteral(".log");
    QFile::remove(dump);
    // gbak will not write its -y output over an existing file, so a log left by a failed call
    // would stop the next dump.
    QFile::remove(log);
    tn::TnComando gbak;
    gbak.programa = tn::LocalizarPrograma(QStringLiteral("gbak"));
    gbak.argumentos = {
        QStringLiteral("-b"), QStringLiteral("-v"), banco, dump, QStringLiteral("-y"), log};
    // Firebird's tools read the user from ISC_USER when no -user is given. No password is set
    // here.
    gbak.ambiente = {{QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA")}};
    QElapsedTimer t;
    t.start();
    const int codigo = tn::ExecutarComando(gbak);
    const double dumpS = Segundos(t);
    if (codigo != 0) {
        std::fprintf(stderr, "gbak failed: %d\n", codigo);
        return 1;
    }
    tnb::TnHostMudo host;
    tn::tornivo::TnCancelamento cancelamento;
    tn::tornivo::TnRelatorioErros erros;
    tn::tornivo::TnContextoEtapa contexto(host, cancelamento, erros);
    // The trailing slash matters: this is used as a plain prefix, with file names appended
    // straight to it.
    contexto.FDirDestino = pasta + QLatin1Char('/');
    // Provar gets its restore command from this callback. The draft record carries just the
    // scratch path handed in, so the command is never built from the path of the measured
    // database.
    const tn::tornivo::TnProvaRestauracao prova(
        [](const QString& d, const QString& b, const QString& l) {
            tn::tornivo::TnDadosBase rascunho;
            rascunho.EditBase = b;
            return tn::tornivo::ComandoRestore(rascunho, d, l, {QStringLiteral("SYSDBA"), {}});
        });
    // Restarting here keeps the setup of the host and context out of the proof's time.
    t.restart();
    const tn::tornivo::TnProvaDump r = prova.Provar({banco, dump, log}, contexto);
    const double provaS = Segundos(t);
    // The sizes are read before the removals below, as a removed dump would report 0. MB means
    // 10^6 bytes.
    std::printf("database %.0f MB, dump %.0f MB\n", QFileInfo(banco).size() / 1e6,
                QFileInfo(dump).size() / 1e6);
    // The ratio is proof time over dump time: 30 s of proof after a 20 s dump prints 1.50x.
    std::printf("gbak -b -v: %.1f s\nproof (restore, gfix -v -full -n, counts): %.1f s "
                "(%.2fx the dump)\n%s\n",
                dumpS, provaS, provaS / dumpS, qPrintable(r.Linha));
    QFile::remove(dump);
    QFile::remove(log);
    return r.Conferido ? 0 : 1;
}

// An empty senha packs without encryption, and a limite of 0 leaves the packer's own segment size
// in force. Returns 1 when packing or either of the two read-backs reports an error.
int Leitura(const QStringList& fontes, const QString& pasta, const QString& senha, quint64 limite) {
    tnb::TnHostMudo host;
    tn::tornivo::TnCancelamento cancelamento;
    tn::tornivo::TnRelatorioErros erros;
    tn::tornivo::TnContextoEtapa contexto(host, cancelamento, erros);
    contexto.FDirDestino = pasta + QLatin1Char('/');
    contexto.FPassword = senha;
    // A single plan row, so all the sources end up in one archive.
    tn::tornivo::TnPlanoBackup plano(1);
    qint64 fonte = 0;
    for (const QString& f : fontes) {
        const QFileInfo info(f);
        // Paths are made absolute, and a folder is told from a file by its final slash.
        plano[0].BackupItems.append(tn::tornivo::TBackupItem::DoTexto(
            info.isDir() ? info.absoluteFilePath() + QLatin1Char('/') : info.absoluteFilePath()));
        if (info.isDir()) {
            // The folder is walked just to add up the source size for the report, before the clock
            // starts, so it adds nothing to the packing time.
            QDirIterator it(f, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                fonte += it.nextFileInfo().size();
            }
        } else {
            fonte += info.size();
        }
    }
    const QString zip = contexto.FDirDestino + QStringLiteral("bench.zip");
    plano[0].FileBackup = {QStringLiteral("bench.zip")};
    QFile::remove(zip);
    tn::tornivo::TnZipBackup packer;
    if (limite > 0) {
        packer.DefinirLimiteSegmento(limite);
    }
    QElapsedTimer t;
    t.start();
    packer.Compactar(plano, contexto);
    const double pacoteS = Segundos(t);
    // Compactar's outcome is taken from the error report, which must be empty before there is an
    // archive worth timing.
    if (!erros.Vazio()) {
        std::fprintf(stderr, "packing failed: %s\n", qPrintable(erros.Texto()));
        return 1;
    }
    // As the run reads it back: with the packer's index of the archive.
    const auto indice = packer.Indice(QStringLiteral("bench.zip"));
    t.restart();
    const tn::tornivo::TnLeituraZip r = tn::tornivo::LerZip(zip, senha, nullptr, indice.get());
    const double leituraS = Segundos(t);
    // As an archive of an earlier run (no index) reads back.
    t.restart();
    // This pass comes second, so it may find the archive already in the page cache.
    const tn::tornivo::TnLeituraZip semIndice = tn::tornivo::LerZip(zip, senha);
    const double semIndiceS = Segundos(t);
    qint64 tamanho = 0;
    // A split archive is several files; their sizes are summed before the loop at the end deletes
    // them.
    for (const QString& s : r.Segmentos) {
        tamanho += QFileInfo(s).size();
    }
    std::printf("source %.0f MB, archive %.0f MB in %lld segment(s), %lld entries%s\n", fonte / 1e6,
                tamanho / 1e6, static_cast<long long>(r.Segmentos.size()),
                static_cast<long long>(r.Entradas), senha.isEmpty() ? "" : ", encrypted");
    // For example, a 2.5 s read-back after 10 s of packing prints 25.0%.
    std::printf("packing: %.2f s\nread-back: %.2f s (%.1f%% of packing)%s%s\n", pacoteS, leituraS,
                100.0 * leituraS / pacoteS,
                r.Erro.isEmpty() ? "" : "  ERROR: ", qPrintable(r.Erro));
    std::printf("read-back without the index: %.2f s (%.1f%% of packing)%s%s\n", semIndiceS,
                100.0 * semIndiceS / pacoteS,
                semIndice.Erro.isEmpty() ? "" : "  ERROR: ", qPrintable(semIndice.Erro));
    for (const QString& s : r.Segmentos) {
        QFile::remove(s);
    }
    return r.Erro.isEmpty() && semIndice.Erro.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList a = app.arguments();
    const char* uso =
        "usage: prova_bench prova DATABASE OUT_DIR\n"
        "       prova_bench leitura [-p PASSWORD] [-s SEGMENT_BYTES] OUT_DIR PATH...\n";
    if (a.size() >= 4 && a[1] == QLatin1String("prova")) {
        QDir().mkpath(a[3]);
        return Prova(a[2], a[3]);
    }
    // A prova call with too few arguments also lands here, and exits with 2 for wrong usage, as
    // opposed to 1 for a failed measurement.
    if (a.size() < 2 || a[1] != QLatin1String("leitura")) {
        std::fprintf(stderr, "%s", uso);
        return 2;
    }
    // Drops the program name and the mode, so options, then folder, then sources start at index 0.
    a = a.mid(2);
    QString senha;
    quint64 limite = 0;
    // Options may come in either order, and a repeated one keeps its last value. With "-s 1000000
    // out a b", limite becomes 1000000 and out, a, b remain.
    while (a.size() >= 2 && (a[0] == QLatin1String("-p") || a[0] == QLatin1String("-s"))) {
        if (a[0] == QLatin1String("-p")) {
            senha = a[1];
        } else {
            // Text that is not a number converts to 0, which Leitura treats as no limit given.
            limite = a[1].toULongLong();
        }
        a = a.mid(2);
    }
    // The output folder and at least one source must remain. A lone "-p" without its value also
    // stops here.
    if (a.size() < 2) {
        std::fprintf(stderr, "%s", uso);
        return 2;
    }
    QDir().mkpath(a[0]);
    return Leitura(a.mid(1), a[0], senha, limite);
}
