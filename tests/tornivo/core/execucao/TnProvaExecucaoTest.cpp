// Real runs with "Testar restauração": a real database dumped by gbak,
// proved, packed, read back, and the run recorded in the job's history;
// also on databases no one here wrote (Firebird's own sample, and the
// business database of the benchmarks at a small scale).
#include "fixtures/BancoFirebird.h"
#include "fixtures/TestEnv.h"
#include "shared/processo/LocalizarPrograma.h"
#include "tornivo/core/DumpTeste.h"
#include "tornivo/core/ExecucaoTeste.h"
#include "tornivo/core/conferencia/LeitorZip.h"
#include "tornivo/core/execucao/TnExecucao.h"
#include "tornivo/core/historico/TnHistorico.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using tn::tornivo::TnExecucao;
using tn::tornivo::TnHistorico;
using tn::tornivo::TnRegistroExecucao;
using tn::tornivo::TnResultadoExecucao;
using tn::tornivo::TnResultadoProva;
using tn::tornivo::TnTrabalho;

// Fixture that gives each test its own folder, a small database and a job with one base and one
// destination. A test adjusts the job, runs it, then compares three views of the same run: what
// Executar returns with Erro, the status lines the host collected, and the record read back from
// the history.
class ProvaExecucao : public ::testing::Test {
protected:
    void SetUp() override {
        TN_REQUIRE(tnt::FerramentasFirebird(), tnt::kSemFerramentasFirebird);
        // Looked up before any test installs a script named gbak. The damaged dump test hands this
        // path to its script, and a later lookup could find the script itself and make it call
        // itself.
        gbak = tn::LocalizarPrograma(QStringLiteral("gbak"));
        // The trailing slash matters: ZipDoBanco appends the file name directly, and the recorded
        // Destinos are compared with this exact string. The folder itself is not created here.
        destino = pasta.Caminho() + QStringLiteral("/destino/");
        banco = pasta.Arquivo(QStringLiteral("bases/mirvane.fdb"));
        // Firebird does not create missing folders, so this one must exist before the database is
        // made. The last test puts its databases here too.
        QDir().mkpath(pasta.Arquivo(QStringLiteral("bases")));
        QString erro;
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // half-made database.
        ASSERT_TRUE(tnt::CriarBaseComDados(banco, 25, &erro)) << erro.toStdString();
        // The "_banco" given here is what ZipDoBanco looks for at the end of the archive's name;
        // change both together.
        trabalho = tnt::TrabalhoTeste({QStringLiteral("_banco")}, {destino});
        trabalho.Bases.append(tnt::BaseLocal(banco));
        // Guards the default that the tests rely on: only the untested job sets this option
        // itself.
        ASSERT_TRUE(trabalho.CheckBoxTestarRestauracao) << "new jobs test their restore";
        // This path ties a run to its history: Executar receives it and Ultimo opens the history
        // with it. The settings come from the job object passed beside it.
        arquivoTrabalho = pasta.Escrever(QStringLiteral("noite.tnv"), "[nfrmBackup]\r\n");
    }

    // Gives the last entry, which matters when one test runs the job twice. With no history it
    // gives a default record, so callers assert the size of Dumps before indexing it.
    TnRegistroExecucao Ultimo() const {
        const QList<TnRegistroExecucao> l = TnHistorico::DoTrabalho(arquivoTrabalho).Ler();
        return l.isEmpty() ? TnRegistroExecucao() : l.last();
    }

    // Answers only when exactly one archive matches. None, or two or more, gives an empty string,
    // which callers must assert against before using the path.
    QString ZipDoBanco() const {
        const QStringList l = QDir(destino).entryList({QStringLiteral("*_banco.zip")});
        return l.size() == 1 ? destino + l.first() : QString();
    }

    tnt::PastaTemporaria pasta;
    tnt::PastaProgramaTeste programa;
    tnt::HostTeste host;
    QString gbak, destino, banco, arquivoTrabalho;
    TnTrabalho trabalho;
};

TEST_F(ProvaExecucao, ASoundDatabaseIsProvedAndTheRunRecordedWithItsCounts) {
    TnExecucao run(host, tnt::EtapasTeste());
    // The second argument comes back in the record as Automatico: false here, true in the test of
    // the untested job.
    ASSERT_EQ(run.Executar(trabalho, false, arquivoTrabalho), TnResultadoExecucao::Sucesso)
        << run.Erro().toStdString();
    EXPECT_TRUE(host.Estados.filter(QStringLiteral("Backup testado: ")).size() == 1)
        << host.Estados.join('\n').toStdString();

    const TnRegistroExecucao r = Ultimo();
    EXPECT_EQ(r.CodigoSaida, 0);
    EXPECT_FALSE(r.Automatico);
    ASSERT_EQ(r.Dumps.size(), 1);
    EXPECT_EQ(r.Dumps[0].Prova, TnResultadoProva::Conferido);
    // Only a lower bound, from the 25 passed in SetUp; the last test compares the exact count with
    // isql-fb.
    EXPECT_GE(r.Dumps[0].Registros, 25);
    EXPECT_GT(r.Dumps[0].Tamanho, 0);
    EXPECT_TRUE(r.Dumps[0].Detalhe.startsWith(QStringLiteral("Backup testado: ")));
    EXPECT_EQ(r.TextoResultado(), QStringLiteral("concluído sem erros, testado"));

    const QString zip = ZipDoBanco();
    ASSERT_FALSE(zip.isEmpty());
    ASSERT_EQ(r.Arquivos.size(), 1);
    EXPECT_EQ(r.Arquivos[0].Tamanho, QFileInfo(zip).size());
    EXPECT_EQ(r.Arquivos[0].Destinos, QStringList{destino});
    // The hash is computed by a separate program. sha256sum prints the hash, blanks and the file
    // name, so the part before the first blank is the hash.
    const tnt::SaidaFerramenta sha = tnt::RodarFerramenta(QStringLiteral("sha256sum"), {zip});
    EXPECT_EQ(r.Arquivos[0].Sha256, sha.texto.section(QLatin1Char(' '), 0, 0));
    EXPECT_FALSE(r.Arquivos[0].NaoComprovado);
}

// The script calls the real gbak and keeps its exit code, so the backup step looks successful and
// only the scratch restore can notice the damage. Calls without -Backup as first argument pass
// through unchanged. A dump of 1001 bytes is cut to 500. The cut goes through a second file
// because redirecting onto the dump would empty it before head read it. In the stat format, %s
// survives arg(), which replaces only numbered markers.
TEST_F(ProvaExecucao, ADumpWhoseScratchRestoreFailsIsAnErrorAndItsArchiveIsKept) {
    // gbak itself, except that every dump it writes comes out cut in half.
    programa.InstalarScript(
        QStringLiteral("gbak"),
        QStringLiteral("\"%1\" \"$@\"; rc=$?\n"
                       "if [ \"$1\" = -Backup ] && [ -f \"$4\" ]; then\n"
                       "  t=$(stat -c %s \"$4\"); head -c $((t / 2)) \"$4\" > \"$4.cortado\"\n"
                       "  mv \"$4.cortado\" \"$4\"\n"
                       "fi\n"
                       "exit $rc\n")
            .arg(gbak));
    // Gives the archive a reason to disappear; without this option, finding it afterwards would
    // prove nothing.
    trabalho.CheckBoxDelLocal = true;
    TnExecucao run(host, tnt::EtapasTeste());
    ASSERT_EQ(run.Executar(trabalho, false, arquivoTrabalho), TnResultadoExecucao::ComErros);
    EXPECT_TRUE(run.Erro().contains(QStringLiteral("Teste de restauração: ") +
                                    trabalho.Bases[0].AsText(false)))
        << run.Erro().toStdString();
    EXPECT_TRUE(run.Erro().contains(QStringLiteral("o backup não pôde ser restaurado")));

    // "Deletar backup da primeira linha do destino" spares an unproven backup.
    const QString zip = ZipDoBanco();
    ASSERT_FALSE(zip.isEmpty());
    EXPECT_TRUE(run.Erro().contains(QStringLiteral("Não Deletado: ") + zip));

    const TnRegistroExecucao r = Ultimo();
    EXPECT_EQ(r.CodigoSaida, 1);
    ASSERT_EQ(r.Dumps.size(), 1);
    EXPECT_EQ(r.Dumps[0].Prova, TnResultadoProva::Falhou);
    ASSERT_EQ(r.Arquivos.size(), 1);
    EXPECT_TRUE(r.Arquivos[0].NaoComprovado);
    EXPECT_EQ(r.TextoResultado(), QStringLiteral("concluído com erros"));
    // No scratch database is left on the destination's disk.
    EXPECT_TRUE(QDir(destino)
                    .entryList({QStringLiteral(".tornivo-prova-*")}, QDir::Hidden | QDir::Dirs)
                    .isEmpty());
}

// Skipping the proof is no error: the run still succeeds, but the result text lacks the ",
// testado" that a proved run gets.
TEST_F(ProvaExecucao, AJobThatDoesNotTestRecordsItsDumpAsNotTested) {
    trabalho.CheckBoxTestarRestauracao = false;
    TnExecucao run(host, tnt::EtapasTeste());
    ASSERT_EQ(run.Executar(trabalho, true, arquivoTrabalho), TnResultadoExecucao::Sucesso);
    const TnRegistroExecucao r = Ultimo();
    EXPECT_TRUE(r.Automatico);
    ASSERT_EQ(r.Dumps.size(), 1);
    EXPECT_EQ(r.Dumps[0].Prova, TnResultadoProva::NaoTestado);
    EXPECT_EQ(r.TextoResultado(), QStringLiteral("concluído sem erros"));
}

// Tables and records of a database counted by isql-fb itself: every table
// of the user (no view, no system table) and its COUNT(*).
QPair<int, qint64> ContarComIsql(const QString& banco) {
    // SET TERM is needed because the block contains semicolons of its own. TRIM removes the
    // padding of the catalog's names, and the double quotes keep names that are case-sensitive.
    // SET LIST prints each column as a name and a value on its own line, which the expressions
    // below pick apart.
    const tnt::ResultadoIsql r = tnt::BancoFirebird::Executar(
        banco,
        QStringLiteral("SET LIST ON;\nSET TERM ^;\n"
                       "EXECUTE BLOCK RETURNS (TABELAS INTEGER, REGISTROS BIGINT) AS\n"
                       "DECLARE n VARCHAR(63); DECLARE c BIGINT;\n"
                       "BEGIN TABELAS = 0; REGISTROS = 0;\n"
                       "FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS\n"
                       "  WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL\n"
                       "  INTO :n DO BEGIN\n"
                       "  EXECUTE STATEMENT 'SELECT COUNT(*) FROM \"' || n || '\"' INTO :c;\n"
                       "  TABELAS = TABELAS + 1; REGISTROS = REGISTROS + c; END\n"
                       "SUSPEND; END^\nSET TERM ;^\n"));
    const QRegularExpressionMatch t =
        QRegularExpression(QStringLiteral("TABELAS\\s+(\\d+)")).match(r.saida);
    const QRegularExpressionMatch n =
        QRegularExpression(QStringLiteral("REGISTROS\\s+(\\d+)")).match(r.saida);
    // ADD_FAILURE rather than an ASSERT, since the fatal macros cannot be used in a function that
    // returns a value. The -1 pair matches no real count and stops the caller at its check for
    // more than zero records.
    if (!r.Ok() || !t.hasMatch() || !n.hasMatch()) {
        ADD_FAILURE() << "isql-fb: " << r.saida.toStdString();
        return {-1, -1};
    }
    return {t.captured(1).toInt(), n.captured(1).toLongLong()};
}

// Firebird's sample database, from the SQL script its package ships (the
// package's file is only read).
bool CriarExemploFirebird(const QString& banco, QString* erro) {
    const QString script =
        QStringLiteral("/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz");
    if (!QFileInfo::exists(script)) {
        *erro = script + QStringLiteral(" not found (firebird3.0-examples)");
        return false;
    }
    const tnt::SaidaFerramenta sql =
        tnt::RodarFerramenta(QStringLiteral("gzip"), {QStringLiteral("-dc"), script});
    QString texto = sql.texto;
    const QString criar = QStringLiteral("create database 'employee.fdb';");
    // Without this check, a script worded differently would pass through replace() untouched and
    // its database would not be created at the path the test expects.
    if (sql.codigo != 0 || !texto.contains(criar)) {
        *erro = QStringLiteral("unexpected script: ") + texto.left(300);
        return false;
    }
    texto.replace(criar,
                  QStringLiteral("create database %1;").arg(tnt::BancoFirebird::Literal(banco)));
    // No database is named to connect to, because the script's own first step creates it.
    const tnt::ResultadoIsql r = tnt::BancoFirebird::Executar(QString(), texto);
    *erro = r.saida;
    return r.Ok() && QFileInfo::exists(banco);
}

// The business database of the benchmarks, made by their generator at a
// small scale (some seconds).
bool CriarBancoDosBenchmarks(const QString& banco, QString* erro) {
    const QString gerador = QStringLiteral(TN_SOURCE_DIR "/tests/fixtures/dados/erp/make_db.sh");
    const tnt::SaidaFerramenta s =
        tnt::RodarFerramenta(QStringLiteral("bash"), {gerador, banco, QStringLiteral("0.01")});
    *erro = s.texto;
    return s.codigo == 0 && QFileInfo::exists(banco);
}

// Each database is counted by isql-fb first, then backed up by a run, and the status line and the
// record must both agree with that count.
TEST_F(ProvaExecucao, DatabasesNoOneHereWroteAreProvedWithTheirOwnTablesAndCounts) {
    struct Caso {
        const char* nome;
        const char* arquivo;
        std::function<bool(const QString&, QString*)> criar;
        // A fixed number, so that a mistake in the counting query cannot go unnoticed.
        int tabelas; // as known of the database, besides isql-fb's count
        const char* gerador;
    } casos[] = {
        {"Firebird's sample database", "employee.fdb", CriarExemploFirebird, 10,
         "/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz"},
        {"the benchmarks' business database", "erp.fdb", CriarBancoDosBenchmarks, 9,
         TN_SOURCE_DIR "/tests/fixtures/dados/erp/make_db.sh"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString outro = pasta.Arquivo(QStringLiteral("bases/") + QLatin1String(c.arquivo));
        if (c.gerador != nullptr && !QFileInfo::exists(QString::fromUtf8(c.gerador))) {
            // The generators are files of the checkout (the sample database comes
            // from a package the setup installs).
            TN_REQUIRE(false, std::string(c.gerador) + " not found");
        }
        QString erro;
        if (!c.criar(outro, &erro)) {
            // Not fatal, so the next database still gets its turn.
            ADD_FAILURE() << "could not make the database: " << erro.toStdString();
            continue;
        }
        const QPair<int, qint64> contagem = ContarComIsql(outro);
        EXPECT_EQ(contagem.first, c.tabelas);
        // An empty database would make the comparison of record counts below meaningless.
        ASSERT_GT(contagem.second, 0);

        // Leaves only this round's archive for ZipDoBanco, which gives nothing when it finds two.
        // The run creates the folder again.
        QDir(destino).removeRecursively();
        trabalho.Bases = {tnt::BaseLocal(outro)};
        // Drops the previous round's lines, so the filter below sees this run alone.
        host.Estados.clear();
        TnExecucao run(host, tnt::EtapasTeste());
        ASSERT_EQ(run.Executar(trabalho, false, arquivoTrabalho), TnResultadoExecucao::Sucesso)
            << run.Erro().toStdString();
        // "1.234.567": the counts as the line writes them.
        const QLocale pt(QLocale::Portuguese, QLocale::Brazil);
        // With 10 tables and 1234 records this expects "10 tabelas, 1.234 registros, "; the
        // closing comma keeps a longer text from matching.
        const QString esperado = QStringLiteral("Backup testado: %1 tabelas, %2 registros, ")
                                     .arg(contagem.first)
                                     .arg(pt.toString(contagem.second));
        EXPECT_EQ(host.Estados.filter(esperado).size(), 1) << esperado.toStdString() << "\n"
                                                           << host.Estados.join('\n').toStdString();
        const TnRegistroExecucao r = Ultimo();
        ASSERT_EQ(r.Dumps.size(), 1);
        EXPECT_EQ(r.Dumps[0].Prova, TnResultadoProva::Conferido);
        EXPECT_EQ(r.Dumps[0].Registros, contagem.second);
        // The run read its archive back; so does our reader now, and 7-Zip.
        const QString zip = ZipDoBanco();
        ASSERT_FALSE(zip.isEmpty());
        const tn::tornivo::TnLeituraZip lido = tn::tornivo::LerZip(zip, QString());
        EXPECT_TRUE(lido.Erro.isEmpty()) << lido.Erro.toStdString();
        // 7-Zip's "t" command tests the archive without extracting it and exits with 0 when it
        // finds no error.
        EXPECT_EQ(tnt::RodarFerramenta(QStringLiteral("7zz"), {QStringLiteral("t"), zip}).codigo,
                  0);
    }
}

} // namespace
