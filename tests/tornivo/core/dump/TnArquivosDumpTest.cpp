/*
 * Checks the texts that a Firebird dump and restore are built from: file names, connection text,
 * login and gbak command lines. A database row becomes a connection text, that text becomes the
 * dump's file name, and the log takes the dump's name plus a suffix. The same row, file names and
 * login then feed the backup and restore commands, which are compared argument by argument. The
 * tests work on values in memory and open no database, so they can run in any order.
 */
#include "tornivo/core/dump/TnArquivosDump.h"

#include "fixtures/TestEnv.h"
#include "tornivo/core/dump/ComandosGbak.h"
#include "tornivo/core/dump/TnLoginFirebird.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::Contains;
using ::testing::Not;
using ::testing::Pair;

// A number of 1 adds nothing to the name, while 2 puts "_2" before the extension, so rows that
// don't test numbering leave it out.
struct CasoDump {
    const char* especificacao;
    const char* dump;
    int numero = 1;
};

class DumpName : public ::testing::TestWithParam<CasoDump> {};

TEST_P(DumpName, FollowsTheWholeConnectionText) {
    // The destination carries its closing slash, and the "Firebird" folder follows directly:
    // "/bk/" gives "/bk/Firebird/".
    const tn::tornivo::TnArquivosDump a = tn::tornivo::ArquivosDump(
        QString::fromUtf8(GetParam().especificacao), QStringLiteral("/bk/"), GetParam().numero);
    EXPECT_EQ(a.Dump, QString::fromUtf8(GetParam().dump));
    // The log keeps the dump's extension and adds its own, so a .FBK and a .GBK of the same base
    // name get separate logs.
    EXPECT_EQ(a.Log, a.Dump + QStringLiteral(".log"));
}

// Slash, backslash and colon each become one underscore, so "srv/3050:C:\Dados" turns into
// "srv_3050_C__Dados", with two underscores where a colon and a backslash meet. Server and port
// stay in the name, which keeps equal paths on two servers apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, DumpName,
    ::testing::Values(
        CasoDump{"srv/3050:C:\\Dados\\BASE.FDB", "/bk/Firebird/srv_3050_C__Dados_BASE.FBK"},
        CasoDump{"127.0.0.1/3050:/dados/mirvane.fdb",
                 "/bk/Firebird/127.0.0.1_3050__dados_mirvane.FBK"},
        // ".GDB" in any case gives ".GBK".
        CasoDump{"srv:/dados/BASE.GDB", "/bk/Firebird/srv__dados_BASE.GBK"},
        CasoDump{"srv:/dados/base.gdb", "/bk/Firebird/srv__dados_base.GBK"},
        // Blanks stay: two companies' folders give two dumps.
        CasoDump{"srv/3050:/Empresa A/base.fdb", "/bk/Firebird/srv_3050__Empresa A_base.FBK"},
        CasoDump{"srv/3050:/Empresa B/base.fdb", "/bk/Firebird/srv_3050__Empresa B_base.FBK"},
        CasoDump{"/dados/loja matriz.GDB", "/bk/Firebird/_dados_loja matriz.GBK"},
        // The second row of one name gets a number before the extension.
        CasoDump{"/dados/base.fdb", "/bk/Firebird/_dados_base_2.FBK", 2},
        CasoDump{"/dados/BASE.GDB", "/bk/Firebird/_dados_BASE_3.GBK", 3},
        // An alias has no extension; the dots of an address are none either.
        CasoDump{"127.0.0.1/3999:mirvane", "/bk/Firebird/127.0.0.1_3999_mirvane.FBK"},
        CasoDump{"/dados/base.fdb", "/bk/Firebird/_dados_base.FBK"},
        // Only a four-character extension goes.
        CasoDump{"/dados/base.fb", "/bk/Firebird/_dados_base.fb.FBK"},
        CasoDump{"/dados/base.fdb3", "/bk/Firebird/_dados_base.fdb3.FBK"},
        CasoDump{"", "/bk/Firebird/.FBK"}));

// The search for ".fdb" ignores case, but the text put in its place is a fixed lowercase
// "velho.fdb".
TEST(RestorePaths, OldReplacesTheFirstFdb) {
    EXPECT_EQ(tn::tornivo::CaminhoBaseVelha(QStringLiteral("/dados/BASE.FDB")),
              QStringLiteral("/dados/BASEvelho.fdb"));
    EXPECT_EQ(tn::tornivo::CaminhoBaseVelha(QStringLiteral("/d/Base.Fdb")),
              QStringLiteral("/d/Basevelho.fdb"));
    EXPECT_EQ(tn::tornivo::CaminhoBaseVelha(QStringLiteral("/d/x.fdb.fdb")),
              QStringLiteral("/d/xvelho.fdb.fdb"));
    // Without ".fdb" the old path is the path itself: the move must fail.
    EXPECT_EQ(tn::tornivo::CaminhoBaseVelha(QStringLiteral("/d/BASE.GDB")),
              QStringLiteral("/d/BASE.GDB"));
    // The restore log sits beside the database, not in the backup folder where the dump's own log
    // goes.
    EXPECT_EQ(tn::tornivo::CaminhoLogRestore(QStringLiteral("/d/BASE.FDB")),
              QStringLiteral("/d/BASE.FDB.log"));
}

struct CasoEspecificacao {
    tn::tornivo::TnDadosBase base;
    const char* especificacao;
};

class EspecificacaoBase : public ::testing::TestWithParam<CasoEspecificacao> {};

// The connection text without the login, whatever the login holds.
TEST_P(EspecificacaoBase, WithoutTheLogin) {
    EXPECT_EQ(tn::tornivo::EspecificacaoBase(GetParam().base),
              QString::fromUtf8(GetParam().especificacao));
}

// An empty server still leaves "/3050:" in front of the path, an empty port drops its slash, and a
// wholly empty row gives an empty text with no separators.
INSTANTIATE_TEST_SUITE_P(
    Cases, EspecificacaoBase,
    ::testing::Values(CasoEspecificacao{{QStringLiteral("Servidor"), QStringLiteral("3050"),
                                         QStringLiteral("/Meus Dados/m.fdb"),
                                         QStringLiteral("SYSDBA"), QStringLiteral("plumtrove")},
                                        "Servidor/3050:/Meus Dados/m.fdb"},
                      CasoEspecificacao{
                          {{}, QStringLiteral("3050"), QStringLiteral("/d/m.fdb"), {}, {}},
                          "/3050:/d/m.fdb"},
                      CasoEspecificacao{{QStringLiteral("srv"),
                                         {},
                                         QStringLiteral("mirvane"),
                                         QStringLiteral("-USER"),
                                         QStringLiteral("x")},
                                        "srv:mirvane"},
                      CasoEspecificacao{{}, ""}));

TEST(TnLoginFirebird, EmptyFieldsUseSYSDBAAndTheDefaultPassword) {
    tn::tornivo::TnDadosBase b;
    auto l = tn::tornivo::TnLoginFirebird::DaBase(b, QStringLiteral("padrao"));
    EXPECT_EQ(l.Usuario, QStringLiteral("SYSDBA"));
    EXPECT_EQ(l.Senha, QStringLiteral("padrao"));
    // Values in the row win over both the fixed user and the default password handed in.
    b.EditUser = QStringLiteral("VENDAS");
    b.EditSenha = QStringLiteral("minha");
    l = tn::tornivo::TnLoginFirebird::DaBase(b, QStringLiteral("padrao"));
    EXPECT_EQ(l.Usuario, QStringLiteral("VENDAS"));
    EXPECT_EQ(l.Senha, QStringLiteral("minha"));
}

// Any local user can read an argument vector: the password goes to gbak in
// its environment, and what the user is shown masks it.
TEST(ComandosGbak, WholeDatabaseAndPasswordOnlyInTheEnvironment) {
    // The row's user and password are empty, so the credentials found in the commands can only
    // come from the login passed beside it.
    const tn::tornivo::TnDadosBase b{QStringLiteral("srv"),
                                     QStringLiteral("3050"),
                                     QStringLiteral("/Meus Dados/BASE.FDB"),
                                     {},
                                     {}};
    const tn::tornivo::TnLoginFirebird login{QStringLiteral("SYSDBA"), QStringLiteral("s3gr3do")};
    const tn::tornivo::TnArquivosDump a{QStringLiteral("/bk x/Firebird/srv.FBK"),
                                        QStringLiteral("/bk x/Firebird/srv.FBK.log")};

    const tn::TnComando backup = tn::tornivo::ComandoBackup(b, a, login);
    // The whole list is compared, so an added "-PAS" argument would fail here. Paths with blanks
    // stay single elements without quotes.
    EXPECT_EQ(backup.argumentos,
              QStringList({QStringLiteral("-Backup"), QStringLiteral("-z"),
                           QStringLiteral("srv/3050:/Meus Dados/BASE.FDB"), a.Dump,
                           QStringLiteral("-v"), QStringLiteral("-y"), a.Log}));
    EXPECT_THAT(backup.ambiente, Contains(Pair(QStringLiteral("ISC_PASSWORD"), login.Senha)));
    EXPECT_THAT(backup.ambiente, Contains(Pair(QStringLiteral("ISC_USER"), login.Usuario)));

    // The restore reverses the direction: the dump comes first as the source and the connection
    // text second as the target.
    const tn::TnComando restore =
        tn::tornivo::ComandoRestore(b, a.Dump, QStringLiteral("/Meus Dados/BASE.FDB.log"), login);
    EXPECT_EQ(restore.argumentos,
              QStringList({QStringLiteral("-c"), QStringLiteral("-v"), a.Dump,
                           QStringLiteral("srv/3050:/Meus Dados/BASE.FDB"), QStringLiteral("-y"),
                           QStringLiteral("/Meus Dados/BASE.FDB.log")}));
    for (const tn::TnComando& c : {backup, restore}) {
        EXPECT_THAT(c.argumentos, Not(Contains(login.Senha)));
        EXPECT_FALSE(c.TextoExibicao().contains(login.Senha));
        // The displayed text ends with a masked login that the real argument list doesn't contain;
        // quotes around paths with blanks are likewise added for display only.
        EXPECT_TRUE(c.TextoExibicao().endsWith(QStringLiteral("-USER SYSDBA -PAS ******")))
            << c.TextoExibicao().toStdString();
        EXPECT_TRUE(
            c.TextoExibicao().contains(QStringLiteral("\"srv/3050:/Meus Dados/BASE.FDB\"")));
    }
}

} // namespace
