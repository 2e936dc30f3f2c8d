// Real gbak, gfix and isql-fb runs: on the embedded engine against a file,
// and against a private server on loopback.

#include "fixtures/BancoFirebird.h"
#include "fixtures/ServidorFirebird.h"
#include "fixtures/TestEnv.h"
#include "shared/arquivo/OperacoesArquivo.h"
#include "shared/firebird/TnFerramentaFirebird.h"
#include "shared/processo/ExecutarCapturando.h"
#include "shared/processo/ExecutarComando.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tn;

namespace {

// The tests rely on these rows: two of them for the count, and the accented name of ID 2 to show
// that text survives a backup and restore.
const QString kTabela =
    QStringLiteral("CREATE TABLE CLIENTE (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60));\n"
                   "INSERT INTO CLIENTE VALUES (1, 'José da Silva');\n"
                   "INSERT INTO CLIENTE VALUES (2, 'Conceição');\n");

// Returns the output lines and hands the exit code back through codigo, so that a failed check can
// print what the tool said. Read codigo only after the call has returned, in a later statement.
QStringList LinhasDe(const TnComando& c, int& codigo) {
    QStringList linhas;
    codigo = ExecutarComando(c, [&linhas](const QString& l, bool&) { linhas << l; });
    return linhas;
}

// The database, the dump, the log and the restored file all have a blank in their path, so an
// argument split or joined wrongly anywhere breaks the run.
TEST(RealFirebirdTools, EmbeddedBackupAndRestoreWithPathsWithBlanks) {
    TN_REQUIRE(tnt::BancoFirebird::Disponivel() &&
                   !TnFerramentaFirebird(QStringLiteral("gbak")).Localizar().isEmpty(),
               "isql-fb and gbak (firebird3.0-utils) are needed");
    tnt::PastaTemporaria pasta;
    const QString banco = pasta.Arquivo(QStringLiteral("meus dados/BASE.FDB"));
    // Firebird does not create missing folders for a new database, so the folder has to exist
    // first.
    QDir().mkpath(QFileInfo(banco).absolutePath());
    QString erro;
    ASSERT_TRUE(tnt::BancoFirebird::Criar(banco, kTabela, &erro)) << erro.toStdString();

    const TnFerramentaFirebird gbak(QStringLiteral("gbak"));
    const QString dump = pasta.Arquivo(QStringLiteral("meus dados/BASE.FBK"));
    const QString log = dump + QStringLiteral(".log");
    // A value other than 0, so that a code that was never filled in cannot pass for success.
    int codigo = -99;
    // With -y gbak writes its messages to the log file, which is why the closing text is looked
    // for there and not in the lines.
    const QStringList linhas =
        LinhasDe(gbak.comando({QStringLiteral("-Backup"), QStringLiteral("-z"), banco, dump,
                               QStringLiteral("-v"), QStringLiteral("-y"), log},
                              QStringLiteral("SYSDBA"), QStringLiteral("plumtrove")),
                 codigo);
    EXPECT_EQ(codigo, 0) << linhas.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(QFileInfo(dump).size(), 0);
    EXPECT_TRUE(tnt::LerArquivo(log).contains("closing file, committing, and finishing"));
    // Ties the real log to LerErrosLog: a verbose log of a good backup must yield no error lines
    // at all.
    EXPECT_EQ(LerErrosLog(log), QString());

    const QString restaurado = pasta.Arquivo(QStringLiteral("outra pasta/NOVA BASE.FDB"));
    QDir().mkpath(QFileInfo(restaurado).absolutePath());
    // 16384 is not the default page size of Firebird 3, so finding it in the restored database
    // proves that the option reached gbak.
    codigo = ExecutarComando(gbak.comando({QStringLiteral("-c"), dump, restaurado,
                                           QStringLiteral("-PAGE_SIZE"), QStringLiteral("16384")},
                                          QStringLiteral("SYSDBA"), QStringLiteral("plumtrove")));
    EXPECT_EQ(codigo, 0);
    // Two questions to the restored file: whether the data came through with its accents, and
    // which page size it was given.
    const tnt::ResultadoIsql r = tnt::BancoFirebird::Executar(
        restaurado, QStringLiteral("SELECT NOME FROM CLIENTE WHERE ID = 2;\n"
                                   "SELECT MON$PAGE_SIZE FROM MON$DATABASE;\n"));
    EXPECT_TRUE(r.Ok()) << r.saida.toStdString();
    EXPECT_TRUE(r.saida.contains(QStringLiteral("Conceição"))) << r.saida.toStdString();
    EXPECT_TRUE(r.saida.contains(QStringLiteral("16384"))) << r.saida.toStdString();
}

// The database does not exist, so gbak must end with a code other than 0 and leave no dump behind.
// Its log must contain lines that LerErrosLog recognises, which checks that reader against genuine
// gbak text.
TEST(RealFirebirdTools, GbakFailureHasACodeLinesAndALogWithErrors) {
    TN_REQUIRE(!TnFerramentaFirebird(QStringLiteral("gbak")).Localizar().isEmpty(),
               "gbak is needed");
    tnt::PastaTemporaria pasta;
    const QString log = pasta.Arquivo(QStringLiteral("x.log"));
    // Starts at 0 here, the reverse of the backup test: if the code were never filled in, the
    // check for a failure would not pass.
    int codigo = 0;
    const QStringList linhas = LinhasDe(
        TnFerramentaFirebird(QStringLiteral("gbak"))
            .comando({QStringLiteral("-Backup"), pasta.Arquivo(QStringLiteral("nao existe.fdb")),
                      pasta.Arquivo(QStringLiteral("x.fbk")), QStringLiteral("-v"),
                      QStringLiteral("-y"), log},
                     QStringLiteral("SYSDBA"), QStringLiteral("plumtrove")),
        codigo);
    EXPECT_NE(codigo, 0);
    EXPECT_FALSE(QFileInfo::exists(pasta.Arquivo(QStringLiteral("x.fbk"))));
    EXPECT_TRUE(LerErrosLog(log).contains(QStringLiteral("ERROR:")))
        << tnt::LerArquivo(log).toStdString();
    Q_UNUSED(linhas);
}

// gfix reports problems as text, so a sound database needs both halves: code 0 and empty output.
TEST(RealFirebirdTools, GfixValidatesASoundDatabaseWithoutPrintingAnything) {
    TN_REQUIRE(tnt::BancoFirebird::Disponivel() &&
                   !TnFerramentaFirebird(QStringLiteral("gfix")).Localizar().isEmpty(),
               "isql-fb and gfix are needed");
    tnt::PastaTemporaria pasta;
    const QString banco = pasta.Arquivo(QStringLiteral("SAO.FDB"));
    QString erro;
    ASSERT_TRUE(tnt::BancoFirebird::Criar(banco, kTabela, &erro)) << erro.toStdString();
    const TnFerramentaFirebird gfix(QStringLiteral("gfix"));
    TnCaptura r =
        ExecutarCapturando(gfix.comando({QStringLiteral("-v"), QStringLiteral("-full"), banco},
                                        QStringLiteral("SYSDBA"), QStringLiteral("plumtrove")));
    EXPECT_EQ(r.codigo, 0);
    EXPECT_EQ(r.texto, QString());

    // The contrast to the sound case: a missing file must give both a code and some text, which
    // shows that the empty text above was not just output that got lost.
    r = ExecutarCapturando(gfix.comando(
        {QStringLiteral("-v"), QStringLiteral("-full"), pasta.Arquivo(QStringLiteral("falta.fdb"))},
        QStringLiteral("SYSDBA"), QStringLiteral("plumtrove")));
    EXPECT_NE(r.codigo, 0);
    EXPECT_FALSE(r.texto.isEmpty());
}

TEST(ServidorFirebird, StartsOnAFreePortAndAcceptsOnlyTheKnownPassword) {
    TN_REQUIRE(tnt::ServidorFirebird::Disponivel(), "firebird3.0-server and isql-fb are needed");
    tnt::ServidorFirebird servidor;
    // The rest of the test needs the server, so a failed start ends it here with the server's own
    // explanation.
    ASSERT_TRUE(servidor.Iniciar()) << servidor.Erro().toStdString();
    const QString banco = servidor.PastaDados() + QStringLiteral("REMOTO.FDB");
    QString erro;
    // Created through its plain path, not through the connection string; it lies in the server's
    // data folder, and from here on it is reached through the server.
    ASSERT_TRUE(tnt::BancoFirebird::Criar(banco, kTabela, &erro)) << erro.toStdString();

    const QString conexao = servidor.Conexao(banco);
    // Goes through the network connection with the server's own user; the 2 is the number of rows
    // inserted by kTabela.
    tnt::ResultadoIsql r =
        tnt::BancoFirebird::Executar(conexao, QStringLiteral("SELECT COUNT(*) FROM CLIENTE;\n"),
                                     servidor.Usuario(), servidor.Senha());
    EXPECT_TRUE(r.Ok()) << r.saida.toStdString();
    EXPECT_TRUE(r.saida.contains(QLatin1Char('2'))) << r.saida.toStdString();

    // RDB$DATABASE always has exactly one row, so this query can fail for no reason of its own;
    // what is left is the login.
    r = tnt::BancoFirebird::Executar(conexao, QStringLiteral("SELECT 1 FROM RDB$DATABASE;\n"),
                                     servidor.Usuario(), QStringLiteral("errada"));
    EXPECT_FALSE(r.Ok());
    EXPECT_TRUE(r.saida.contains(QStringLiteral("password"))) << r.saida.toStdString();

    // gbak logs in through the environment alone, never through argv.
    tnt::PastaTemporaria pasta;
    const QString dump = pasta.Arquivo(QStringLiteral("remoto.fbk"));
    // The command is built first and run later, so its arguments can be inspected before anything
    // starts.
    const TnComando c = TnFerramentaFirebird(QStringLiteral("gbak"))
                            .comando({QStringLiteral("-Backup"), conexao, dump}, servidor.Usuario(),
                                     servidor.Senha());
    // Arguments are visible to other users in the process list, so the password must not appear in
    // any of them.
    EXPECT_FALSE(c.argumentos.join(QLatin1Char(' ')).contains(servidor.Senha()));
    int codigo = 0;
    const QStringList linhas = LinhasDe(c, codigo);
    EXPECT_EQ(codigo, 0) << linhas.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(QFileInfo(dump).size(), 0);

    // Without this run the earlier success could also mean that the login was ignored. It has its
    // own dump name, so the first dump plays no part in the result.
    const TnComando errada =
        TnFerramentaFirebird(QStringLiteral("gbak"))
            .comando({QStringLiteral("-Backup"), conexao, pasta.Arquivo(QStringLiteral("b.fbk"))},
                     servidor.Usuario(), QStringLiteral("errada"));
    EXPECT_NE(ExecutarComando(errada), 0);
}

} // namespace
