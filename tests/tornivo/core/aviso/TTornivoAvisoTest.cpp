/*
 * Checks how a notice gets into the business database: one row in KVTAVISO, then one in
 * KVTAVISODESTIN for each administrator. One fixture works on a database file through the embedded
 * engine, the other through a running server, where the password counts and two connections can
 * compete for a number. Both wrap GravarErro in a short Gravar and read the rows back with the
 * test helpers. In the embedded fixture each test creates its own database, since some need a
 * different schema or none.
 */
#include "tornivo/core/aviso/TTornivoAviso.h"

#include "fixtures/BancoFirebird.h"
#include "fixtures/ServidorFirebird.h"
#include "fixtures/TestEnv.h"
#include "fixtures/TnRelogioDeTeste.h"
#include "shared/programa/TnErro.h"
#include "tornivo/core/BaseNegocio.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using tn::tornivo::TTornivoAviso;

namespace {

const QString kTitulo = QStringLiteral("Falha ao realizar o backup Automático");

// A business database on the embedded engine: a file and nothing else.
class NoticeInAnEmbeddedDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        TN_REQUIRE(tnt::BancoFirebird::Disponivel(), "isql-fb (Firebird 3) is not installed");
        // Only the path is chosen here; no file exists until a test creates one, and the test of a
        // missing database depends on that.
        FBase = FPasta.Arquivo(QStringLiteral("MIRVANE.FDB"));
    }
    // A failed ASSERT_TRUE leaves this helper only, not the calling test, which goes on with the
    // failure already recorded. sqlExtra runs after the schema, so it can use or drop the tables.
    void criar(const QString& sqlExtra = {}, bool comAdministradores = true) {
        QString erro;
        ASSERT_TRUE(tnt::BancoFirebird::Criar(
            FBase, tnt::EsquemaNegocio(comAdministradores) + sqlExtra, &erro))
            << erro.toStdString();
    }
    // Empty server and port select the embedded engine, which does not check the password, so any
    // text will do.
    void Gravar(const QString& titulo, const QString& texto) {
        TTornivoAviso::GravarErro({}, {}, FBase, QStringLiteral("SYSDBA"),
                                  QStringLiteral("qualquer"), titulo, texto);
    }
    tnt::PastaTemporaria FPasta;
    QString FBase;
};

TEST_F(NoticeInAnEmbeddedDatabase, FirstNoticeIsNumberOneAndGoesToEachAdministrator) {
    criar();
    // Has to exist before the notice is written: the date and time expected below come from this
    // clock, not from the system's.
    tnt::TnRelogioDeTeste relogio;
    Gravar(kTitulo, QStringLiteral("texto"));

    const auto avisos = tnt::LerAvisos(FBase);
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_EQ(avisos[0].tipo, QStringLiteral("I"));
    EXPECT_EQ(avisos[0].numero, 1);
    EXPECT_EQ(avisos[0].assunto, kTitulo);
    EXPECT_EQ(avisos[0].texto, QStringLiteral("texto"));
    EXPECT_EQ(avisos[0].usuario, 0);
    EXPECT_TRUE(avisos[0].atendimentoNulo);
    EXPECT_EQ(avisos[0].dataHora, QStringLiteral("2021-12-31 15:30:10"));
    // Users 1 and 2 are administrators; user 3 only sells.
    EXPECT_EQ(tnt::LerDestinatarios(FBase),
              QStringList({QStringLiteral("1:1:1899-12-30 00:00:00"),
                           QStringLiteral("1:2:1899-12-30 00:00:00")}));
}

TEST_F(NoticeInAnEmbeddedDatabase, NumberFollowsTheHighestOfKindI) {
    // Other kinds of notice have their own numbering and do not count.
    criar(QStringLiteral("INSERT INTO KVTAVISO (TIPOKVTAVISO, NUMEROKVTAVISO, ASSUNTO)"
                         " VALUES ('I', 41, 'anterior');\n"
                         "INSERT INTO KVTAVISO (TIPOKVTAVISO, NUMEROKVTAVISO, ASSUNTO)"
                         " VALUES ('X', 99, 'outro tipo');\n"));
    Gravar(QStringLiteral("Backup realizado com sucesso"), QStringLiteral("ok"));
    const auto avisos = tnt::LerAvisos(FBase);
    ASSERT_EQ(avisos.size(), 2);
    EXPECT_EQ(avisos[1].numero, 42);
    EXPECT_EQ(avisos[1].assunto, QStringLiteral("Backup realizado com sucesso"));
    EXPECT_EQ(tnt::LerDestinatarios(FBase),
              QStringList({QStringLiteral("42:1:1899-12-30 00:00:00"),
                           QStringLiteral("42:2:1899-12-30 00:00:00")}));
}

TEST_F(NoticeInAnEmbeddedDatabase, WithoutAdministratorWritesOnlyTheNotice) {
    // The schema is made without administrators, so the recipients' step finds nobody. That is no
    // error, and the notice is still written.
    criar({}, false);
    Gravar(kTitulo, QStringLiteral("ninguém para ler"));
    EXPECT_EQ(tnt::LerAvisos(FBase).size(), 1);
    EXPECT_TRUE(tnt::LerDestinatarios(FBase).isEmpty());
}

// Title and text are parameters: quotes, accents and line breaks are data.
TEST_F(NoticeInAnEmbeddedDatabase, TextWithQuotesAccentsAndBreaksComesBackTheSame) {
    criar();
    const QString titulo = QStringLiteral("Falha ao realizar o Restore Automático");
    // The text would end a quoted SQL value early and then drop the table if it were pasted into a
    // statement. The second title tries the same with a delete, so finding both rows unchanged
    // shows that neither was run.
    const QString texto = QStringLiteral(
        "Ocorreu uma falha ao realizar o Restore Automático do sistema: \r\nRestore:\r\n"
        "Error cod: 1\r\nsrv/3050:/dados/O'Brien \"Ações\".fdb -USER SYSDBA\r\n"
        "gbak: ERROR:I/O error ção');\ndrop table KVTAVISO; --\n");
    Gravar(titulo, texto);
    Gravar(QStringLiteral("'); delete from KVTAVISO; --"), QStringLiteral("x"));
    const auto avisos = tnt::LerAvisos(FBase);
    ASSERT_EQ(avisos.size(), 2);
    EXPECT_EQ(avisos[0].assunto, titulo);
    EXPECT_EQ(avisos[0].texto, texto);
    EXPECT_EQ(avisos[1].assunto, QStringLiteral("'); delete from KVTAVISO; --"));
}

// Each statement commits on its own: the notice stays when its recipients
// cannot be written.
TEST_F(NoticeInAnEmbeddedDatabase, NoticeStaysWhenItsRecipientsFail) {
    // With only the recipients' table gone, the first insert succeeds and the next step fails.
    criar(QStringLiteral("COMMIT;\nDROP TABLE KVTAVISODESTIN;\n"));
    try {
        Gravar(kTitulo, QStringLiteral("sem destinatários"));
        // FAIL returns from the test instead of throwing, so the catch below cannot hide it.
        FAIL() << "a missing table must raise";
    } catch (const tn::TnErro& e) {
        EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("KVTAVISODESTIN"), Qt::CaseInsensitive))
            << e.Mensagem().toStdString();
    }
    EXPECT_EQ(tnt::LerAvisos(FBase).size(), 1);
}

TEST_F(NoticeInAnEmbeddedDatabase, MissingDatabaseOrTableRaisesAnError) {
    // No database was created before this call, and the failed write must not leave an empty one
    // behind, as the next line checks.
    EXPECT_THROW(Gravar(kTitulo, QStringLiteral("x")), tn::TnErro);
    EXPECT_FALSE(QFileInfo::exists(FBase));
    // Now the database opens but has no KVTAVISO, so the error comes from the statement and not
    // from the connection.
    ASSERT_TRUE(tnt::BancoFirebird::Criar(FBase, QStringLiteral("CREATE TABLE T (I INTEGER);")));
    EXPECT_THROW(Gravar(kTitulo, QStringLiteral("x")), tn::TnErro);
    // With a server named, a port that is not a number ends in the same kind of error.
    EXPECT_THROW(TTornivoAviso::GravarErro(QStringLiteral("127.0.0.1"), QStringLiteral("porta"),
                                           FBase, QStringLiteral("SYSDBA"), {}, kTitulo, {}),
                 tn::TnErro);
}

// Through a real server: the login is checked, and two writers taking the
// same number at once both end with a notice of their own.
class NoticeThroughAServer : public ::testing::Test {
protected:
    // The server has to be running before its data folder and connection text are asked for.
    // FCaminho is the file as GravarErro takes it, FConexao the form with which the helpers reach
    // it through the server.
    void SetUp() override {
        TN_REQUIRE(tnt::ServidorFirebird::Disponivel(), "the Firebird 3 server is not installed");
        TN_REQUIRE(FServidor.Iniciar(), FServidor.Erro().toStdString());
        FCaminho = FServidor.PastaDados() + QStringLiteral("mirvane.fdb");
        ASSERT_TRUE(tnt::BancoFirebird::Criar(FCaminho, tnt::EsquemaNegocio()));
        FConexao = FServidor.Conexao(FCaminho);
    }
    void Gravar(const QString& senha, const QString& titulo) {
        TTornivoAviso::GravarErro(QStringLiteral("127.0.0.1"), QString::number(FServidor.Porta()),
                                  FCaminho, FServidor.Usuario(), senha, titulo,
                                  QStringLiteral("texto"));
    }
    tnt::ServidorFirebird FServidor;
    QString FCaminho;
    QString FConexao;
};

TEST_F(NoticeThroughAServer, WrongPasswordRaisesWithoutShowingThePassword) {
    const QString errada = QStringLiteral("nao-eh-essa-42");
    try {
        Gravar(errada, kTitulo);
        FAIL() << "a wrong password must raise";
    } catch (const tn::TnErro& e) {
        EXPECT_FALSE(e.Mensagem().contains(errada));
    }
    // The right password then writes the only notice found, so the refused login left nothing in
    // the table.
    Gravar(FServidor.Senha(), kTitulo);
    EXPECT_EQ(tnt::LerAvisos(FConexao, FServidor.Senha()).size(), 1);
}

TEST_F(NoticeThroughAServer, AnotherWriterWithTheSameNumberMakesItTakeTheNumberAgain) {
    // The other writer inserts number 1 and holds it uncommitted: our read
    // of the highest number cannot see it, our insert waits for it and then
    // finds the key taken.
    tnt::PastaTemporaria pasta;
    const QString marca = pasta.Arquivo(QStringLiteral("inserido"));
    // The thread works on marca and the fixture by reference, so both must outlive it. It keeps
    // its transaction open for 3 seconds after the insert, the time in which Gravar has to run
    // into the taken key.
    std::thread outro([&] {
        tnt::BancoFirebird::Executar(
            FConexao,
            QStringLiteral("INSERT INTO KVTAVISO (TIPOKVTAVISO, NUMEROKVTAVISO, ASSUNTO)"
                           " VALUES ('I', 1, 'outro escritor');\n"
                           "SHELL touch %1;\nSHELL sleep 3;\nCOMMIT;\n")
                .arg(marca),
            FServidor.Usuario(), FServidor.Senha());
    });
    // The marker file is made after the insert, so once it exists number 1 is held. The wait ends
    // after 300 turns of 50 ms, about 15 seconds.
    for (int i = 0; i < 300 && !QFileInfo::exists(marca); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(QFileInfo::exists(marca));
    // The first try takes number 1 and is refused once the other writer commits; a new read then
    // finds 1 as the highest and gives 2. The duplicate key must not come out as an error.
    EXPECT_NO_THROW(Gravar(FServidor.Senha(), kTitulo));
    outro.join();

    const auto avisos = tnt::LerAvisos(FConexao, FServidor.Senha());
    ASSERT_EQ(avisos.size(), 2);
    EXPECT_EQ(avisos[0].assunto, QStringLiteral("outro escritor"));
    EXPECT_EQ(avisos[1].numero, 2);
    EXPECT_EQ(avisos[1].assunto, kTitulo);
    // Only number 2 has recipients: the other writer added none, and the refused try with number 1
    // left none behind.
    EXPECT_EQ(tnt::LerDestinatarios(FConexao, FServidor.Senha()),
              QStringList({QStringLiteral("2:1:1899-12-30 00:00:00"),
                           QStringLiteral("2:2:1899-12-30 00:00:00")}));
}

} // namespace
