// A database file of this machine that the Firebird server holds attached:
// the embedded engine cannot open it while the server has it.
#include "fendral/core/ApoioFendral.h"
#include "fendral/core/banco/TnConexoesBanco.h"
#include "fendral/core/ferramenta/TnExecutorCapturando.h"
#include "fendral/core/operacao/TnReconstrucao.h"
#include "fendral/core/operacao/TnReparo.h"
#include "fixtures/BancoDanificado.h"
#include "fixtures/ServidorFirebird.h"
#include "fixtures/TestEnv.h"
#include "shared/programa/Programa.h"
#include "shared/programa/TnErro.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>
#include <unistd.h>

using namespace tn;
using namespace tn::fendral;
using namespace tnt;

namespace {

class ArquivoDoServidor : public ::testing::Test {
protected:
    void SetUp() override {
        TN_REQUIRE(FirebirdDisponivel() && ServidorFirebird::Disponivel(),
                   "firebird3.0-server, gbak, gfix and isql-fb are needed");
        ASSERT_TRUE(FServidor.Iniciar()) << FServidor.Erro().toStdString();
        FArquivo = FServidor.PastaDados() + QStringLiteral("x.fdb");
        QString erro;
        ASSERT_TRUE(CriarBancoClientes(FArquivo, 200, &erro)) << erro.toStdString();
        ASSERT_TRUE(FServidor.Entregar(FArquivo));
        DefinirPastaPrograma(FPrograma.Caminho());
        // The business software's attachment through the server.
        FSessao.start(QStringLiteral("isql-fb"),
                      {QStringLiteral("-q"), FServidor.Conexao(FArquivo), QStringLiteral("-user"),
                       FServidor.Usuario(), QStringLiteral("-password"), FServidor.Senha()});
        FSessao.write("select count(*) from rdb$database;\n");
        ASSERT_TRUE(FSessao.waitForReadyRead(15000))
            << FSessao.readAllStandardError().toStdString();
        FEntradas = Entradas(FArquivo);
        FEntradas.usuario = FServidor.Usuario();
        FEntradas.senha = FServidor.Senha();
    }
    void TearDown() override {
        FSessao.closeWriteChannel();
        FSessao.waitForFinished(10000);
        DefinirPastaPrograma(QString());
    }

    ServidorFirebird FServidor{QStringLiteral("tnt-sysdba-7"),
                               ::geteuid() == 0 && ServidorFirebird::PodeRodarComoFirebird()
                                   ? ContaServidor::Firebird
                                   : ContaServidor::DoTeste};
    PastaTemporaria FPrograma;
    QString FArquivo;
    TnEntradas FEntradas;
    HostGravador FHost;
    TnExecutorCapturando FExecutor;
    TnConexoesFirebird FConexoes;
    TnEstado FEstado;
    QProcess FSessao;
};

// The file by its path: the embedded engine cannot open it while the
// server has it, and every button says so plainly (the server's row is the
// way), touching nothing.
TEST_F(ArquivoDoServidor, ItsPathAloneIsRefusedWithTheServersRowAsTheWay) {
    const QByteArray antes = LerArquivo(FArquivo);
    TnReparo(FHost, FExecutor, FEntradas, FEstado, &FConexoes).Validar();
    EXPECT_EQ(FHost.resposta, TnResposta::Nao);
    EXPECT_TRUE(FHost.Tudo().contains(QStringLiteral("Esta base está em uso")))
        << FHost.Tudo().toStdString();

    for (const auto b : {TnBotaoReconstrucao::Reconstruir, TnBotaoReconstrucao::CopiaSegura}) {
        SCOPED_TRACE(int(b));
        FHost = HostGravador();
        TnReconstrucao(FHost, FExecutor, FEntradas, FEstado, FConexoes)
            .Executar(b, QStringLiteral("&Reconstruir"));
        ASSERT_EQ(FHost.erros.size(), 1) << FHost.Tudo().toStdString();
        const QString& e = FHost.erros[0];
        EXPECT_TRUE(e.contains(QStringLiteral("está aberto por outra instância do Firebird")))
            << e.toStdString();
        EXPECT_TRUE(e.contains(QStringLiteral("localhost:") + FArquivo)) << e.toStdString();
        EXPECT_TRUE(e.contains(QStringLiteral("Nada foi alterado no banco de dados.")));
        EXPECT_FALSE(e.contains(FServidor.Senha()));
    }
    FSessao.closeWriteChannel();
    ASSERT_TRUE(FSessao.waitForFinished(10000));
    EXPECT_EQ(LerArquivo(FArquivo).size(), antes.size());
    // No backup and no new database; gbak's report of its failure stays.
    EXPECT_EQ(QDir(FServidor.PastaDados()).entryList(QDir::Files),
              (QStringList{QStringLiteral("x.fbk.log"), QStringLiteral("x.fdb")}));
}

// The server's row of the same file: gfix cannot validate while others are
// attached, which is no damage but a database in use; the server validates
// it online instead, nobody leaving, and the text names who holds it.
// "Copia segura" goes through the services manager with them on.
TEST_F(ArquivoDoServidor, TheServersRowInUseIsValidatedOnlineAndCopiedThroughTheServer) {
    FEntradas.banco = QStringLiteral("localhost/%1:%2").arg(FServidor.Porta()).arg(FArquivo);
    TnReparo(FHost, FExecutor, FEntradas, FEstado, &FConexoes).Validar();
    EXPECT_EQ(FHost.resposta, TnResposta::Nao) << FHost.Tudo().toStdString();
    ASSERT_EQ(FHost.informacoes.size(), 1);
    const QString& info = FHost.informacoes[0];
    EXPECT_TRUE(info.startsWith(QStringLiteral("Nenhum erro detectado pela validação online")))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Esta base está em uso por 1 conexão:")))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("isql"))) << info.toStdString();
    // The server's report of the tables it read stays in the memo.
    EXPECT_TRUE(FHost.memo.join('\n').contains(QStringLiteral("Relation 128 (CLIENTES) is ok")))
        << FHost.memo.join('\n').toStdString();
    EXPECT_FALSE(FHost.Tudo().contains(FServidor.Senha()));

    FHost = HostGravador();
    TnReconstrucao(FHost, FExecutor, FEntradas, FEstado, FConexoes)
        .Executar(TnBotaoReconstrucao::CopiaSegura, QStringLiteral("&Copia segura"));
    EXPECT_EQ(FHost.erros, QStringList());
    EXPECT_TRUE(
        FHost.memo.filter(QStringLiteral(" -se localhost/%1:service_mgr ").arg(FServidor.Porta()))
            .size() == 1)
        << FHost.memo.join('\n').toStdString();
    EXPECT_EQ(ContarClientes(FPrograma.Arquivo(QStringLiteral("x.fdb"))), 200);
}

// A damaged database in use through the server: the online validation
// finds its broken records, and the user is told to repair it.
TEST_F(ArquivoDoServidor, OnlineValidationFindsTheDamageOfADatabaseInUse) {
    const QString danificado = FServidor.PastaDados() + QStringLiteral("d.fdb");
    QString erro;
    ASSERT_TRUE(CriarBancoClientes(danificado, 2000, &erro)) << erro.toStdString();
    ASSERT_EQ(DanificarRegistros(danificado, 3), 3);
    ASSERT_TRUE(FServidor.Entregar(danificado));
    QProcess outra;
    outra.start(QStringLiteral("isql-fb"),
                {QStringLiteral("-q"), FServidor.Conexao(danificado), QStringLiteral("-user"),
                 FServidor.Usuario(), QStringLiteral("-password"), FServidor.Senha()});
    outra.write("select count(*) from rdb$database;\n");
    ASSERT_TRUE(outra.waitForReadyRead(15000));

    FEntradas.banco = QStringLiteral("127.0.0.1/%1:%2").arg(FServidor.Porta()).arg(danificado);
    TnReparo(FHost, FExecutor, FEntradas, FEstado, &FConexoes).Validar();
    EXPECT_EQ(FHost.resposta, TnResposta::Sim) << FHost.Tudo().toStdString();
    ASSERT_EQ(FHost.informacoes.size(), 1);
    EXPECT_TRUE(FHost.informacoes[0].startsWith(QStringLiteral("Esta base está com problema.")));
    EXPECT_TRUE(FHost.informacoes[0].contains(QStringLiteral("3 ERRORS found")))
        << FHost.informacoes[0].toStdString();
    outra.closeWriteChannel();
    outra.waitForFinished(10000);
}

} // namespace
