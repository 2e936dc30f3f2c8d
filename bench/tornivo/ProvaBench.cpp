// The cost of the proof of restore against gbak's own dump, and the cost of
// reading an archive back against packing it.
//
//   prova_bench prova DATABASE OUT_DIR   gbak -b -v of the database (bare),
//                                        then the proof of that dump: scratch
//                                        restore, gfix -v -full -n, counts
//   prova_bench leitura FILE OUT_DIR     the file packed by the ZIP packer
//                                        the run uses, then read back by the
//                                        read-back check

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
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

double Segundos(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

int Prova(const QString& banco, const QString& pasta) {
    const QString dump = pasta + QStringLiteral("/bench.FBK");
    const QString log = dump + QStringLiteral(".log");
    QFile::remove(dump);
    QFile::remove(log);
    tn::TnComando gbak;
    gbak.programa = tn::LocalizarPrograma(QStringLiteral("gbak"));
    gbak.argumentos = {
        QStringLiteral("-b"), QStringLiteral("-v"), banco, dump, QStringLiteral("-y"), log};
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
    contexto.FDirDestino = pasta + QLatin1Char('/');
    const tn::tornivo::TnProvaRestauracao prova(
        [](const QString& d, const QString& b, const QString& l) {
            tn::tornivo::TnDadosBase rascunho;
            rascunho.EditBase = b;
            return tn::tornivo::ComandoRestore(rascunho, d, l, {QStringLiteral("SYSDBA"), {}});
        });
    t.restart();
    const tn::tornivo::TnProvaDump r = prova.Provar({banco, dump, log}, contexto);
    const double provaS = Segundos(t);
    std::printf("database %.0f MB, dump %.0f MB\n", QFileInfo(banco).size() / 1e6,
                QFileInfo(dump).size() / 1e6);
    std::printf("gbak -b -v: %.1f s\nproof (restore, gfix -v -full -n, counts): %.1f s "
                "(%.2fx the dump)\n%s\n",
                dumpS, provaS, provaS / dumpS, qPrintable(r.Linha));
    QFile::remove(dump);
    QFile::remove(log);
    return r.Conferido ? 0 : 1;
}

int Leitura(const QString& arquivo, const QString& pasta) {
    tnb::TnHostMudo host;
    tn::tornivo::TnCancelamento cancelamento;
    tn::tornivo::TnRelatorioErros erros;
    tn::tornivo::TnContextoEtapa contexto(host, cancelamento, erros);
    contexto.FDirDestino = pasta + QLatin1Char('/');
    tn::tornivo::TnPlanoBackup plano(1);
    plano[0].BackupItems.append(tn::tornivo::TBackupItem::DoTexto(arquivo));
    plano[0].FileBackup = {QStringLiteral("bench.zip")};
    QFile::remove(contexto.FDirDestino + QStringLiteral("bench.zip"));
    tn::tornivo::TnZipBackup zip;
    QElapsedTimer t;
    t.start();
    zip.Compactar(plano, contexto);
    const double pacoteS = Segundos(t);
    if (!erros.Vazio()) {
        std::fprintf(stderr, "packing failed: %s\n", qPrintable(erros.Texto()));
        return 1;
    }
    t.restart();
    const tn::tornivo::TnLeituraZip r =
        tn::tornivo::LerZip(contexto.FDirDestino + QStringLiteral("bench.zip"), QString());
    const double leituraS = Segundos(t);
    std::printf("source %.0f MB, archive %.0f MB in %lld segment(s)\n",
                QFileInfo(arquivo).size() / 1e6,
                QFileInfo(contexto.FDirDestino + QStringLiteral("bench.zip")).size() / 1e6,
                static_cast<long long>(r.Segmentos.size()));
    std::printf("packing: %.2f s\nread-back: %.2f s (%.1f%% of packing)%s%s\n", pacoteS, leituraS,
                100.0 * leituraS / pacoteS,
                r.Erro.isEmpty() ? "" : "  ERROR: ", qPrintable(r.Erro));
    for (const QString& s : r.Segmentos) {
        QFile::remove(s);
    }
    return r.Erro.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 4) {
        std::fprintf(stderr, "usage: prova_bench prova DATABASE OUT_DIR | leitura FILE OUT_DIR\n");
        return 2;
    }
    QDir().mkpath(a[3]);
    return a[1] == QLatin1String("prova") ? Prova(a[2], a[3]) : Leitura(a[2], a[3]);
}
