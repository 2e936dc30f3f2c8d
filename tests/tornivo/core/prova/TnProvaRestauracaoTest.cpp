/*
 * Proves database dumps by restoring them with the real gbak and comparing the rows of each table
 * with the counts in the report gbak wrote at backup time. The fixture creates a small database,
 * dumps it into a destination and passes the paths to Provar, whose result tells whether a proof
 * took place, whether it matched and which line to show. Failure cases damage the dump or its
 * report between those two steps. The proof works in a scratch folder inside the destination, so
 * the tests also look at what is left there. Parsing of the report is tested apart, on fixed text.
 */
#include "tornivo/core/prova/TnProvaRestauracao.h"

#include "fixtures/BancoFirebird.h"
#include "fixtures/TestEnv.h"
#include "shared/processo/LocalizarPrograma.h"
#include "tornivo/core/DumpTeste.h"
#include "tornivo/core/ExecucaoTeste.h"
#include "tornivo/core/HostTeste.h"
#include "tornivo/core/dump/ComandosGbak.h"
#include "tornivo/core/prova/RelatorioGbak.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using tn::tornivo::ContagensDoRelatorio;
using tn::tornivo::TnDumpProva;
using tn::tornivo::TnProvaRestauracao;

// The proof gets its restore command from this function, which points it at the database and log
// paths the proof passes in. The source database is never named, so a restore cannot touch it.
TnProvaRestauracao ProvaReal() {
    return TnProvaRestauracao([](const QString& dump, const QString& banco, const QString& log) {
        tn::tornivo::TnDadosBase b;
        b.EditBase = banco;
        return tn::tornivo::ComandoRestore(b, dump, log, {QStringLiteral("SYSDBA"), {}});
    });
}

class Prova : public ::testing::Test {
protected:
    void SetUp() override {
        // Checked before anything else because Preparar already creates a database and runs gbak.
        TN_REQUIRE(tnt::FerramentasFirebird(), tnt::kSemFerramentasFirebird);
        Preparar(QStringLiteral("a"));
    }

    // A database dumped with its report into a destination of its own.
    void Preparar(const QString& nome) {
        // Each name has a folder of its own, so a second call finds no database or dump from the
        // first. The call also moves destino, the context and dump to the new place, and the tests
        // then work on the latest one.
        destino = pasta.Caminho() + QLatin1Char('/') + nome + QStringLiteral("/destino/");
        // This folder has to remain the only entry directly in the destination, as SoODump
        // compares against exactly that.
        QDir().mkpath(destino + QStringLiteral("Firebird"));
        c.contexto.FDirDestino = destino;
        const QString banco = pasta.Arquivo(nome + QStringLiteral("/mirvane.fdb"));
        QString erro;
        // 25 is the number of rows in CLIENTE, which the tests below expect again in the report
        // and after the restore.
        ASSERT_TRUE(tnt::CriarBaseComDados(banco, 25, &erro)) << erro.toStdString();
        dump = {QStringLiteral("mirvane"), destino + QStringLiteral("Firebird/m.FBK"),
                destino + QStringLiteral("Firebird/m.FBK.log")};
        // The -v switch makes gbak list the records written per table and -y sends that output to
        // the file used as the report. Without -v there would be no counts to compare.
        const tnt::SaidaFerramenta s =
            tnt::RodarFerramenta(tn::LocalizarPrograma(QStringLiteral("gbak")),
                                 {QStringLiteral("-b"), QStringLiteral("-v"), banco, dump.Dump,
                                  QStringLiteral("-y"), dump.Relatorio});
        ASSERT_EQ(s.codigo, 0) << s.texto.toStdString();
    }

    // Only the dump and its report are left in the destination: the
    // scratch folder went.
    ::testing::AssertionResult SoODump() const {
        // Hidden entries must be listed: scratch folders start with a dot, and one left behind
        // would otherwise go unnoticed.
        const QStringList l =
            QDir(destino).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (l == QStringList{QStringLiteral("Firebird")}) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << l.join(' ').toStdString();
    }

    tnt::PastaTemporaria pasta;
    tnt::ContextoTeste c;
    QString destino;
    TnDumpProva dump;
};

TEST_F(Prova, ASoundDumpRestoresValidatesAndMatchesEveryTable) {
    const tn::tornivo::TnProvaDump r = ProvaReal().Provar(dump, c.contexto);
    EXPECT_TRUE(r.Testado);
    EXPECT_TRUE(r.Conferido) << r.Linha.toStdString();
    const tn::tornivo::TnContagemTabelas tabelas =
        ContagensDoRelatorio(QString::fromUtf8(tnt::LerArquivo(dump.Relatorio)));
    EXPECT_EQ(tabelas.value(QStringLiteral("CLIENTE")), 25);
    EXPECT_EQ(r.Tabelas, tabelas.size());
    // A lower bound only, since tables other than CLIENTE may add rows.
    EXPECT_GE(r.Registros, 25);
    // The expected text stops before the seconds, which vary from run to run, but a proof of a
    // minute or longer would fail it.
    EXPECT_TRUE(r.Linha.startsWith(QStringLiteral("Backup testado: %1 tabelas, %2 registros, "
                                                  "restauração conferida em 00:00:")
                                       .arg(r.Tabelas)
                                       .arg(r.Registros)))
        << r.Linha.toStdString();
    EXPECT_EQ(c.host.Estados.last(), r.Linha);
    EXPECT_TRUE(SoODump());
}

TEST_F(Prova, EachWayADumpFailsItsProofIsToldAndTheScratchFolderGoes) {
    struct Caso {
        const char* nome;
        // Run after Preparar. The lambdas capture this and read dump when called, so they damage
        // the files of the current case and not those made in SetUp.
        std::function<void()> estragar;
        const char* motivo;
    } casos[] = {
        {"dump cut in half",
         [this] {
             QFile f(dump.Dump);
             ASSERT_TRUE(f.resize(f.size() / 2));
         },
         "o backup não pôde ser restaurado (gbak Error cod: "},
        {"report counts one customer more than the dump holds",
         [this] {
             QByteArray log = tnt::LerArquivo(dump.Relatorio);
             const qsizetype i = log.indexOf("writing data for table CLIENTE");
             ASSERT_GE(i, 0);
             // The search starts at the heading of CLIENTE, so an equal count of an earlier table
             // is not taken by mistake. Only the two digits are replaced: 25 becomes 26 and the
             // rest of the report stays as it was.
             const qsizetype j = log.indexOf("25 records written", i);
             ASSERT_GT(j, i);
             log.replace(j, 2, "26");
             QFile f(dump.Relatorio);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(log);
         },
         "CLIENTE: 26 registros no backup, 25 na restauração"},
        {"report missing", [this] { QFile::remove(dump.Relatorio); }, "o relatório do backup ("},
    };
    int n = 0;
    for (const Caso& caso : casos) {
        // Fresh files for each case, in folders 1, 2 and 3, so the damage of one does not reach
        // the next.
        Preparar(QString::number(++n));
        caso.estragar();
        const tn::tornivo::TnProvaDump r = ProvaReal().Provar(dump, c.contexto);
        // A failed proof still counts as tested, even with the report missing. Only a missing dump
        // leaves Testado false, as a later test shows.
        EXPECT_TRUE(r.Testado) << caso.nome;
        EXPECT_FALSE(r.Conferido) << caso.nome;
        EXPECT_TRUE(r.Linha.startsWith(QStringLiteral("Teste de restauração: mirvane\r\n")))
            << caso.nome << ": " << r.Linha.toStdString();
        // The reasons are narrow literals with accented letters, so they are decoded as UTF-8
        // before the comparison.
        EXPECT_TRUE(r.Linha.contains(QString::fromUtf8(caso.motivo)))
            << caso.nome << ": " << r.Linha.toStdString();
        EXPECT_TRUE(SoODump()) << caso.nome;
    }
}

TEST_F(Prova, AScratchFolderLeftByAKilledRunGoesButOneWithForeignFilesStays) {
    // Both names follow the scratch folder pattern, so the name alone cannot decide. The first
    // holds just prova.fdb and prova.log and may go; notas.txt in the second marks it as not
    // purely a leftover.
    const QString sobra = destino + QStringLiteral(".tornivo-prova-abc123/");
    const QString alheia = destino + QStringLiteral(".tornivo-prova-xyz789/");
    QDir().mkpath(sobra);
    QDir().mkpath(alheia);
    QFile::copy(dump.Dump, sobra + QStringLiteral("prova.fdb"));
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(sobra + QStringLiteral("prova.log")).open(QIODevice::WriteOnly);
    QFile(alheia + QStringLiteral("prova.fdb")).open(QIODevice::WriteOnly);
    QFile(alheia + QStringLiteral("notas.txt")).open(QIODevice::WriteOnly);

    // The leftovers must not disturb the new proof either, which still has to match.
    EXPECT_TRUE(ProvaReal().Provar(dump, c.contexto).Conferido);
    EXPECT_FALSE(QFileInfo::exists(sobra));
    EXPECT_TRUE(QFileInfo::exists(alheia + QStringLiteral("notas.txt")));
}

TEST_F(Prova, AMissingDumpIsNotProvedAtAll) {
    QFile::remove(dump.Dump);
    const tn::tornivo::TnProvaDump r = ProvaReal().Provar(dump, c.contexto);
    // With nothing to restore there is no verdict, neither good nor bad, and so no line to show.
    EXPECT_FALSE(r.Testado);
    EXPECT_TRUE(r.Linha.isEmpty());
    EXPECT_TRUE(SoODump());
}

// The lines as gbak 3 writes them; a large table is counted every 10,000
// records before its total.
TEST(RelatorioGbak, CountsEveryTableWhoseDataWasWritten) {
    // The first line names a table without saying that its data is written, so it opens no count.
    // For GRANDE the figures are running totals: the last one, 25000, replaces the earlier ones
    // and they are not added up to 55000. The index line ends that table, so the 3 after it
    // belongs to none.
    const QString relatorio = QStringLiteral("gbak:    writing table CLIENTES\r\n"
                                             "gbak:    writing data for table VAZIA\r\n"
                                             "gbak:0 records written\r\n"
                                             "gbak:    writing data for table Itens Venda\r\n"
                                             "gbak:1 records written\r\n"
                                             "gbak:    writing data for table CLIENTES\r\n"
                                             "gbak:2 records written\r\n"
                                             "gbak:    writing data for table GRANDE\r\n"
                                             "gbak:10000 records written\r\n"
                                             "gbak:20000 records written\r\n"
                                             "gbak:25000 records written\r\n"
                                             "gbak:writing index RDB$PRIMARY1\r\n"
                                             "gbak:3 records written\r\n"
                                             "gbak:    writing data for table CORTADA\r\n");
    // VAZIA is kept with 0, while CORTADA, whose count never came, is absent. A table cut off in
    // the report can thus be told from an empty one.
    const tn::tornivo::TnContagemTabelas esperado{{QStringLiteral("VAZIA"), 0},
                                                  {QStringLiteral("Itens Venda"), 1},
                                                  {QStringLiteral("CLIENTES"), 2},
                                                  {QStringLiteral("GRANDE"), 25000}};
    EXPECT_EQ(ContagensDoRelatorio(relatorio), esperado);
}

} // namespace
