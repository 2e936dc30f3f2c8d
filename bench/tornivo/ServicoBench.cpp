// The dump step of a row served by a private Firebird server on this
// machine, in both forms side by side: the wire-protocol command (every page
// through the client) and the services manager (the server reads the
// database on its own disk and streams the dump out). Then the restore in
// both forms, and the whole nightly job of that row (dump, ZIP, copy to a
// second destination) as it was and as it is now. Forms alternate within a
// round so both meet the same page cache; with more than three rounds the
// first is not counted.
//
//   servico_bench DATABASE OUT_DIR [ROUNDS] [--sem-restore | --so-restore]

#include "apoio/TnHostMudo.h"
#include "fixtures/ServidorFirebird.h"
#include "shared/programa/TnErro.h"
#include "tornivo/core/dump/ComandosGbak.h"
#include "tornivo/core/dump/TnArquivosDump.h"
#include "tornivo/core/dump/TnExecucaoGbak.h"
#include "tornivo/core/dump/TnServicoGbak.h"
#include "tornivo/core/entrega/TnDestinos.h"
#include "tornivo/core/etapa/TnContextoEtapa.h"
#include "tornivo/core/pacote/TnZipBackup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace tn::tornivo;

double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct TnBancada {
    TnDadosBase base;
    TnLoginFirebird login;
    QString saida;
    tnb::TnHostMudo host;
    TnCancelamento cancelamento;
    TnRelatorioErros erros;
    TnContextoEtapa contexto{host, cancelamento, erros};

    TnArquivosDump Arquivos() const { return ArquivosDump(EspecificacaoBase(base), saida); }

    bool Dump(bool servico) {
        const TnArquivosDump a = Arquivos();
        QFile::remove(a.Dump);
        QFile::remove(a.Log);
        TnExecucaoGbak execucao(contexto);
        if (servico) {
            const TnTentativaServico t = TnServicoGbak::Backup(execucao, base, a, login);
            if (t.Recusada) {
                std::fprintf(stderr, "services dump refused: %s\n", qPrintable(t.Motivo));
            }
            return !t.Recusada && t.Codigo == 0;
        }
        return execucao.Rodar(ComandoBackup(base, a, login)) == 0;
    }

    bool Restore(bool servico) {
        TnDadosBase novo = base;
        novo.EditBase = saida + QStringLiteral("restaurado.fdb");
        const QString log = novo.EditBase + QStringLiteral(".log");
        QFile::remove(novo.EditBase);
        QFile::remove(log);
        TnExecucaoGbak execucao(contexto);
        const QString dump = Arquivos().Dump;
        bool ok = false;
        if (servico) {
            const TnTentativaServico t = TnServicoGbak::Restore(execucao, novo, dump, log, login);
            if (t.Recusada) {
                std::fprintf(stderr, "services restore refused: %s\n", qPrintable(t.Motivo));
            }
            ok = !t.Recusada && t.Codigo == 0;
        } else {
            ok = execucao.Rodar(ComandoRestore(novo, dump, log, login)) == 0;
        }
        QFile::remove(novo.EditBase);
        return ok;
    }

    // Dump, the first archive with the dump, a copy of it in a second
    // destination, as a run does them.
    bool Job(bool servico) {
        if (!Dump(servico)) {
            return false;
        }
        const QString copia = saida + QStringLiteral("copia/");
        QDir().mkpath(copia);
        TnPlanoBackup plano{TBackupFile{}};
        plano[0].BackupItems << TBackupItem::DoTexto(Arquivos().Dump);
        plano[0].FileBackup << QStringLiteral("noite.zip");
        QFile::remove(saida + QStringLiteral("noite.zip"));
        QFile::remove(copia + QStringLiteral("noite.zip"));
        TnZipBackup zip;
        zip.CompactarZip(plano, contexto);
        TnDestinos destinos({saida, copia});
        destinos.CopiarDestinos(plano, contexto);
        const bool ok = erros.Vazio() && QFileInfo::exists(copia + QStringLiteral("noite.zip"));
        if (!ok) {
            std::fprintf(stderr, "job: %s\n", qPrintable(erros.Texto()));
        }
        erros.Limpar();
        return ok;
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool semRestore = args.removeAll(QStringLiteral("--sem-restore")) > 0;
    // The restore over the wire protocol takes minutes: it may be measured
    // on its own, with fewer rounds.
    const bool soRestore = args.removeAll(QStringLiteral("--so-restore")) > 0;
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: servico_bench DATABASE OUT_DIR [ROUNDS] "
                             "[--sem-restore | --so-restore]\n");
        return 2;
    }
    const QString banco = QFileInfo(args[0]).absoluteFilePath();
    const int rodadas = args.size() > 2 ? std::max(1, args[2].toInt()) : 3;
    if (!QFileInfo::exists(banco) || !tnt::ServidorFirebird::Disponivel()) {
        std::fprintf(stderr, "the database or the Firebird server is missing\n");
        return 2;
    }
    tnt::ServidorFirebird servidor;
    if (!servidor.Iniciar()) {
        std::fprintf(stderr, "server: %s\n", qPrintable(servidor.Erro()));
        return 2;
    }
    TnBancada b;
    b.saida = QDir(args[1]).absolutePath() + QLatin1Char('/');
    b.contexto.FDirDestino = b.saida;
    QDir().mkpath(b.saida + QStringLiteral("Firebird"));
    b.base = {QStringLiteral("127.0.0.1"), QString::number(servidor.Porta()), banco,
              servidor.Usuario(), servidor.Senha()};
    b.login = {servidor.Usuario(), servidor.Senha()};

    struct TnMedida {
        const char* nome;
        std::function<bool(bool)> passo;
    };
    std::vector<TnMedida> medidas;
    if (!soRestore) {
        medidas.push_back({"dump", [&](bool s) { return b.Dump(s); }});
        medidas.push_back({"job (dump + zip + copy)", [&](bool s) { return b.Job(s); }});
    }
    if (!semRestore) {
        medidas.push_back({"restore", [&](bool s) { return b.Restore(s); }});
    }
    for (const TnMedida& m : medidas) {
        std::vector<double> fio, servico;
        for (int i = 0; i < rodadas; ++i) {
            for (int j = 0; j < 2; ++j) {
                const bool s = (i + j) % 2 == 1;
                // The restore measures the restore alone: its dump is made
                // before the clock starts.
                if (std::string(m.nome) == "restore" && !b.Dump(true)) {
                    return 1;
                }
                ::sync();
                QElapsedTimer t;
                t.start();
                const bool ok = m.passo(s);
                const double seg = double(t.nsecsElapsed()) / 1e9;
                if (!ok) {
                    std::fprintf(stderr, "%s (%s) failed\n", m.nome, s ? "services" : "wire");
                    return 1;
                }
                (s ? servico : fio).push_back(seg);
                std::printf("%s round %d %s: %.2f s\n", m.nome, i, s ? "services" : "wire", seg);
                std::fflush(stdout);
            }
        }
        // The first round fills the page cache; it is left out once an odd
        // number of rounds remains.
        if (rodadas > 3) {
            fio.erase(fio.begin());
            servico.erase(servico.begin());
        }
        const double mf = Mediana(fio);
        const double ms = Mediana(servico);
        std::printf("%s of %.0f MB: wire %.2f s, services %.2f s, ratio %.2fx\n", m.nome,
                    double(QFileInfo(banco).size()) / 1e6, mf, ms, ms > 0 ? mf / ms : 0);
        std::fflush(stdout);
    }
    return 0;
}
