// A database on a Firebird server (a private one on loopback): the rebuild
// and the repair back it up into the program's folder and restore it there.
#include "fendral/core/ApoioFendral.h"
#include "fendral/core/ferramenta/TnExecutorCapturando.h"
#include "fendral/core/operacao/TnReconstrucao.h"
#include "fendral/core/operacao/TnReparo.h"
#include "fixtures/BancoDanificado.h"
#include "fixtures/ServidorFirebird.h"
#include "fixtures/TestEnv.h"
#include "shared/programa/Programa.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace tn;
using namespace tn::fendral;
using namespace tnt;

namespace {

// Runs the rebuild and the repair with the real tools against a database reached through a
// Firebird server's connection string. The fixture starts the server, creates x.fdb with 200
// clients in the server's data folder and points the program folder at a separate temporary one,
// so files made by an operation can be told from the server's own. The tests then run an operation
// on the shared entries and look at the host's recorded messages, the program folder's files and
// the rows of the restored database. The connection stub reports nobody else attached, so a
// rebuild is not stopped as "in use".
struct NinguemConectado : TnConexoesBanco {
    int OutrasConexoes(const QString&, const QString&, const QString&) override { return 0; }
};

class RemoteDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        TN_REQUIRE(FirebirdDisponivel() && ServidorFirebird::Disponivel(),
                   "firebird3.0-server, gbak, gfix and isql-fb are needed");
        ASSERT_TRUE(FServidor.Iniciar()) << FServidor.Erro().toStdString();
        FArquivo = FServidor.PastaDados() + QStringLiteral("x.fdb");
        QString erro;
        ASSERT_TRUE(CriarBancoClientes(FArquivo, 200, &erro)) << erro.toStdString();
        DefinirPastaPrograma(FPrograma.Caminho());
        // The database is named by the server's connection string, not by its bare path; that is
        // what makes the operation treat it as remote. User and password must then be replaced by
        // the server's own.
        FEntradas = Entradas(FServidor.Conexao(FArquivo));
        FEntradas.usuario = FServidor.Usuario();
        FEntradas.senha = FServidor.Senha();
    }
    // The program folder is set through a free function and outlives the fixture, so it is cleared
    // here. googletest runs TearDown even when an ASSERT in SetUp failed.
    void TearDown() override { DefinirPastaPrograma(QString()); }
    QStringList Programa() const {
        return QDir(FPrograma.Caminho()).entryList(QDir::Files, QDir::Name);
    }

    ServidorFirebird FServidor;
    PastaTemporaria FPrograma;
    QString FArquivo;
    TnEntradas FEntradas;
    HostGravador FHost;
    TnExecutorCapturando FExecutor;
    NinguemConectado FConexoes;
    TnEstado FEstado;
};

TEST_F(RemoteDatabase, ReconstruirRestoresInTheProgramFolder) {
    TnReconstrucao(FHost, FExecutor, FEntradas, FEstado, FConexoes)
        .Executar(TnBotaoReconstrucao::Reconstruir, QStringLiteral("&Reconstruir ou restaurar"));
    EXPECT_EQ(FHost.erros, QStringList());
    // The exact list also shows that no "x.fdb.restaurando" stays behind after the restore.
    EXPECT_EQ(Programa(), (QStringList{"x.fbk", "x.fbk.log", "x.fdb", "x.fdb.log"}));
    EXPECT_EQ(ContarClientes(FPrograma.Arquivo(QStringLiteral("x.fdb"))), 200);
    // The server's file stays where it is, under its name.
    EXPECT_TRUE(QFileInfo::exists(FArquivo));
    // xVELHO.fdb is the name a local rebuild gives the database it sets aside.
    EXPECT_FALSE(QFileInfo::exists(FServidor.PastaDados() + QStringLiteral("xVELHO.fdb")));
    EXPECT_FALSE(FHost.Tudo().contains(FServidor.Senha()));
    // The server is this machine: its services manager reads the database
    // on its own disk, and its verbose report is the backup's report.
    EXPECT_TRUE(FHost.memo.contains(FEntradas.gbak +
                                    QStringLiteral(" -backup -se 127.0.0.1/%1:service_mgr %2 %3 "
                                                   "-USER SYSDBA -PAS ****** -v")
                                        .arg(FServidor.Porta())
                                        .arg(FArquivo, FPrograma.Arquivo(QStringLiteral("x.fbk")))))
        << FHost.memo.join('\n').toStdString();
    EXPECT_TRUE(LerArquivo(FPrograma.Arquivo(QStringLiteral("x.fbk.log")))
                    .contains("closing file, committing, and finishing"));
}

// A services manager that refuses (a stand-in gbak that rejects "-se")
// costs the rebuild nothing: the command of always makes the backup, and
// the memo says so.
TEST_F(RemoteDatabase, ARefusedServicesManagerFallsBackToTheCommandOfAlways) {
    const QString real = FEntradas.gbak;
    const QString substituto = FPrograma.Arquivo(QStringLiteral("gbak-substituto"));
    // It carries the real tool's version text, which the version check reads.
    const QByteArray versao = QRegularExpression(QStringLiteral("LI-V[0-9.]+ Firebird [0-9.]+"))
                                  .match(QString::fromLatin1(LerArquivo(real)))
                                  .captured()
                                  .toLatin1();
    ASSERT_FALSE(versao.isEmpty());
    QFile f(substituto);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script scans its arguments: with "-se" it prints an error and exits with 1, otherwise it
    // hands over to the real gbak with the same arguments.
    f.write(QStringLiteral("#!/bin/sh\n# %2\nfor a in \"$@\"; do\n  if [ \"$a\" = -se ]; then\n"
                           "    echo 'gbak: ERROR:service manager refused'\n    exit 1\n  fi\n"
                           "done\nexec '%1' \"$@\"\n")
                .arg(real, QString::fromLatin1(versao))
                .toUtf8());
    // The script must be closed before it runs: closing writes out the buffered text, and Linux
    // refuses to execute a file that is still open for writing.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    FEntradas.gbak = substituto;
    TnReconstrucao(FHost, FExecutor, FEntradas, FEstado, FConexoes)
        .Executar(TnBotaoReconstrucao::CopiaSegura, QStringLiteral("&Copia segura"));
    EXPECT_EQ(FHost.erros, QStringList());
    EXPECT_TRUE(FHost.memo.contains(
        QStringLiteral("Backup pelo gerenciador de serviços do Firebird não foi possível (gbak: "
                       "ERROR:service manager refused); feito pelo comando gbak de sempre.")))
        << FHost.memo.join('\n').toStdString();
    // The copy is x.fdb, not x_1.fdb as beside a local database, because the source lies in
    // another folder and the name is free here.
    EXPECT_EQ(ContarClientes(FPrograma.Arquivo(QStringLiteral("x.fdb"))), 200);
}

TEST_F(RemoteDatabase, ValidarAndRepararThroughTheServer) {
    TnReparo(FHost, FExecutor, FEntradas, FEstado).Validar();
    EXPECT_EQ(FHost.resposta, TnResposta::Nao) << FHost.informacoes.join('\n').toStdString();
    TnReparo(FHost, FExecutor, FEntradas, FEstado).Reparar();
    EXPECT_EQ(FHost.erros, QStringList());
    // Unlike a local repair, this one leaves neither a working copy nor a recovery report.
    EXPECT_EQ(Programa(), (QStringList{"x.fbk", "x.fbk.log", "xNOVO.fdb", "xNOVO.fdb.log"}));
    EXPECT_EQ(ContarClientes(FPrograma.Arquivo(QStringLiteral("xNOVO.fdb"))), 200);
}

} // namespace
