/*
 * Checks how a Firebird connection string is put together and what a query about a database
 * reports: page size, number of users and server version. One test runs against a real server, one
 * against a port with no listener, and one opens a file by its path alone. Failures must arrive as
 * TnErro, with a message that can be shown to the user. The tests that need a database build their
 * own, then pass connection string, user and password together to the query.
 */
#include "fendral/core/banco/ConsultaBase.h"

#include "fixtures/BancoFirebird.h"
#include "fixtures/ServidorFirebird.h"
#include "fixtures/TestEnv.h"
#include "shared/platform/LocaleFerramenta.h"
#include "shared/programa/TnErro.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>

#include <gtest/gtest.h>

#include <clocale>

using namespace tn;
using namespace tn::fendral;

TEST(MontarConexao, PortAndColonOnlyWhenGiven) {
    struct Caso {
        const char* servidor;
        const char* porta;
        const char* arquivo;
        const char* conexao;
    };
    const Caso casos[] = {
        {"LocalHost", "3050", "/vovevuzi/mirvane.fdb", "LocalHost/3050:/vovevuzi/mirvane.fdb"},
        {"LocalHost", "", "/d/x.fdb", "LocalHost:/d/x.fdb"},
        {"", "", "/d/x.fdb", "/d/x.fdb"},
        {"", "3051", "/d/x.fdb", "/3051:/d/x.fdb"},
    };
    // The slash depends on the port and the colon on either part being given: server without port
    // gives "LocalHost:/d/x.fdb", while both empty leave the bare path, which names a local file.
    for (const Caso& c : casos) {
        EXPECT_EQ(MontarConexao(QString::fromUtf8(c.servidor), QString::fromUtf8(c.porta),
                                QString::fromUtf8(c.arquivo)),
                  QString::fromUtf8(c.conexao));
    }
}

TEST(ConsultarBaseFirebird, PageSizeUsersAndVersionThroughTheServer) {
    TN_REQUIRE(tnt::ServidorFirebird::Disponivel(), "firebird3.0-server and isql-fb are needed");
    TN_REQUIRE(QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE")),
               "libqt6sql6-ibase is needed");
    tnt::ServidorFirebird servidor;
    TN_REQUIRE(servidor.Iniciar(), servidor.Erro().toStdString());
    const QString banco = servidor.PastaDados() + QStringLiteral("consulta.fdb");
    QString erro;
    // 16384 is not Firebird 3's default page size of 8192, so the first check passes only if the
    // size really comes from this database.
    ASSERT_TRUE(tnt::BancoFirebird::Criar(banco, QStringLiteral("CREATE TABLE T (N INTEGER);"),
                                          &erro, 16384))
        << erro.toStdString();
    const TnParametrosConexao p{servidor.Conexao(banco), servidor.Usuario(), servidor.Senha()};

    const TnInfoBase sozinho = ConsultarBaseFirebird(p);
    EXPECT_EQ(sozinho.tamanhoPagina, 16384);
    // The query's own attachment counts, so a database nobody else uses reports 1, not 0.
    EXPECT_EQ(sozinho.usuarios, 1);
    EXPECT_TRUE(sozinho.versao.startsWith(QStringLiteral("3.0."))) << sozinho.versao.toStdString();

    // Another user attached while asking: counted, the server's own
    // attachments are not.
    {
        // The inner scope destroys this handle before removeDatabase runs; Qt complains that a
        // connection is still in use when a QSqlDatabase copy outlives it.
        QSqlDatabase outro =
            QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("outro"));
        outro.setDatabaseName(p.conexao);
        outro.setUserName(p.usuario);
        outro.setPassword(p.senha);
        ASSERT_TRUE(outro.open());
        EXPECT_EQ(ConsultarBaseFirebird(p).usuarios, 2);
        outro.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("outro"));

    try {
        ConsultarBaseFirebird({p.conexao, p.usuario, QStringLiteral("senha-errada-42")});
        // FAIL records the failure and returns without throwing, so it cannot end up in the catch
        // below.
        FAIL() << "a wrong password connected";
    } catch (const TnErro& e) {
        EXPECT_FALSE(e.Mensagem().isEmpty());
        // The message may reach the screen or a log, so the password that was tried must not
        // appear in it.
        EXPECT_FALSE(e.Mensagem().contains(QStringLiteral("senha-errada-42")));
    }
    EXPECT_THROW(
        ConsultarBaseFirebird({servidor.Conexao(servidor.PastaDados() + QStringLiteral("nada.fdb")),
                               p.usuario, p.senha}),
        TnErro);
}

TEST(ConsultarBaseFirebird, NoServerGivesTheClientsMessage) {
    TN_REQUIRE(QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE")),
               "libqt6sql6-ibase is needed");
    // Port 1 on loopback: nothing listens there.
    try {
        ConsultarBaseFirebird({QStringLiteral("127.0.0.1/1:/tmp/x.fdb"), QStringLiteral("SYSDBA"),
                               QStringLiteral("x")});
        FAIL() << "connected to nothing";
    } catch (const TnErro& e) {
        // Finding the host in the text shows that the client's own explanation survives the
        // conversion to TnErro.
        EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("127.0.0.1"))) << e.what();
    }
}

// The client library in this process reads a database path through the
// process's locale; under "C" a path with accents could not be opened.
TEST(ConsultarBaseFirebird, PathWithAccentsUnderTheCLocale) {
    TN_REQUIRE(tnt::BancoFirebird::Disponivel(), "isql-fb is needed");
    TN_REQUIRE(QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE")),
               "libqt6sql6-ibase is needed");
    tnt::PastaTemporaria t;
    const QString simples = t.Arquivo(QStringLiteral("x.fdb"));
    // The file is created under a plain ASCII name and renamed afterwards, so its creation does
    // not depend on how an accented path is read.
    ASSERT_TRUE(tnt::BancoFirebird::Criar(simples, {}, nullptr, 8192));
    ASSERT_TRUE(QDir().mkpath(t.Arquivo(QStringLiteral("pasta com espaço/ação"))));
    const QString acentuado = t.Arquivo(QStringLiteral("pasta com espaço/ação/bãnco x.fdb"));
    ASSERT_TRUE(QFile::rename(simples, acentuado));

    // The locale belongs to the whole process. Setting "C" first gives GarantirLocaleUtf8
    // something to correct, and both calls must come before the attach.
    std::setlocale(LC_ALL, "C");
    GarantirLocaleUtf8();
    try {
        EXPECT_EQ(
            ConsultarBaseFirebird({acentuado, QStringLiteral("SYSDBA"), QString()}).tamanhoPagina,
            8192);
    } catch (const TnErro& e) {
        ADD_FAILURE() << e.Mensagem().toStdString();
    }
}
