/*
 * Checks how a command line for a Firebird tool is built from a tool name, arguments and an
 * optional login, and which executable it ends up naming. The login travels in the command's
 * environment and shows up, masked, only in the display text. One test runs the real gfix on an
 * accented path under several locales. The locale variables and the folder settings belong to the
 * whole process, so each test that changes them puts them back or clears them.
 */
#include "shared/firebird/TnFerramentaFirebird.h"

#include "fixtures/BancoFirebird.h"
#include "fixtures/TestEnv.h"
#include "shared/firebird/InstalacaoFirebird.h"
#include "shared/processo/ExecutarCapturando.h"
#include "shared/programa/Programa.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace tn;

namespace {

TEST(FerramentaFirebird, PasswordOnlyInTheEnvironmentAndMaskedInTheText) {
    const TnFerramentaFirebird gbak(QStringLiteral("gbak"));
    const TnComando c = gbak.comando(
        {QStringLiteral("-Backup"), QStringLiteral("-z"), QStringLiteral("srv/3050:/d/BASE.FDB"),
         QStringLiteral("/bk/Firebird/com blank.FBK"), QStringLiteral("-v"), QStringLiteral("-y"),
         QStringLiteral("/bk/Firebird/com blank.FBK.log")},
        QStringLiteral("SYSDBA"), QStringLiteral("plumtrove"));
    // Searches inside each argument, so a password glued to a switch or a path would be caught
    // too.
    for (const QString& a : c.argumentos) {
        EXPECT_FALSE(a.contains(QStringLiteral("plumtrove")));
    }
    // The switch appears in the display text below but must not be among the real arguments.
    EXPECT_FALSE(c.argumentos.contains(QStringLiteral("-PAS")));
    EXPECT_TRUE(
        c.ambiente.contains(qMakePair(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"))));
    EXPECT_TRUE(c.ambiente.contains(
        qMakePair(QStringLiteral("ISC_PASSWORD"), QStringLiteral("plumtrove"))));
    // Only the two paths with a blank are quoted, and the nine-letter password becomes six
    // asterisks.
    EXPECT_EQ(
        c.TextoExibicao(),
        QStringLiteral("gbak -Backup -z srv/3050:/d/BASE.FDB \"/bk/Firebird/com blank.FBK\" -v -y "
                       "\"/bk/Firebird/com blank.FBK.log\" -USER SYSDBA -PAS ******"));

    // A full path still selects gfix's own switch spelling, -user and -password instead of gbak's
    // -USER and -PAS. The one-letter password also gives six asterisks, so the mask does not
    // reveal the length.
    const TnComando g =
        TnFerramentaFirebird(QStringLiteral("/opt/fb/bin/gfix"))
            .comando({QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("/d/x.fdb")},
                     QStringLiteral("SYSDBA"), QStringLiteral("s"));
    EXPECT_EQ(g.TextoExibicao(),
              QStringLiteral("/opt/fb/bin/gfix -v -full /d/x.fdb -user SYSDBA -password ******"));

    // No login given: no login is added, the caller's environment applies.
    const TnComando sem = gbak.comando({QStringLiteral("-z")});
    for (const auto& [nome, valor] : sem.ambiente) {
        EXPECT_FALSE(nome.startsWith(QStringLiteral("ISC_"))) << nome.toStdString();
    }
    EXPECT_EQ(sem.TextoExibicao(), QStringLiteral("gbak -z"));
}

// Sets the locale variables for one case and puts the old ones back.
class LocaleDoCaso {
public:
    // A null argument leaves that variable unset. All three names are cleared first, so an
    // LC_CTYPE inherited from the test run cannot influence the case.
    LocaleDoCaso(const char* lcAll, const char* lang) {
        for (const char* nome : kNomes) {
            FAntes.append({nome, qEnvironmentVariableIsSet(nome), qgetenv(nome)});
            qunsetenv(nome);
        }
        if (lcAll != nullptr) {
            qputenv("LC_ALL", lcAll);
        }
        if (lang != nullptr) {
            qputenv("LANG", lang);
        }
    }
    ~LocaleDoCaso() {
        for (const auto& a : FAntes) {
            // qgetenv returns an empty array both for an unset variable and for an empty one;
            // havia tells them apart, so an unset variable is not restored as an empty one.
            a.havia ? qputenv(a.nome, a.valor) : qunsetenv(a.nome);
        }
    }

private:
    static constexpr const char* kNomes[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    struct Antes {
        const char* nome;
        bool havia;
        QByteArray valor;
    };
    QList<Antes> FAntes;
};

// Firebird's tools read a file name through the locale's character set: a
// path with accents must reach them readable whatever locale the desktop,
// cron or sudo left behind.
TEST(FerramentaFirebird, PathWithAccentsUnderAnyLocale) {
    const QString gfix = QStandardPaths::findExecutable(QStringLiteral("gfix"));
    TN_REQUIRE(!gfix.isEmpty() && tnt::BancoFirebird::Disponivel(), "gfix and isql-fb");
    tnt::PastaTemporaria t;
    const QString simples = t.Arquivo(QStringLiteral("x.fdb"));
    // Created under a plain name and then renamed, so creating the database does not depend on the
    // accented path.
    ASSERT_TRUE(tnt::BancoFirebird::Criar(simples));
    ASSERT_TRUE(QDir().mkpath(t.Arquivo(QStringLiteral("pasta com espaço/ação"))));
    const QString acentuado = t.Arquivo(QStringLiteral("pasta com espaço/ação/bãnco x.fdb"));
    ASSERT_TRUE(QFile::rename(simples, acentuado));

    struct Caso {
        const char* lcAll;
        const char* lang;
        bool acrescenta;
    };
    // LC_ALL outranks LANG, so POSIX over C.UTF-8 still needs the addition. The zz_ZZ case shows
    // that a name ending in UTF-8 is not enough. Only the last case already works and gets nothing
    // added.
    for (const Caso& caso : {Caso{"C", nullptr, true}, Caso{nullptr, nullptr, true},
                             Caso{nullptr, "zz_ZZ.UTF-8", true}, Caso{"POSIX", "C.UTF-8", true},
                             Caso{nullptr, "C.UTF-8", false}}) {
        // Must be a named object that outlives the run below: the old variables return when it is
        // destroyed at the end of each pass.
        const LocaleDoCaso locale(caso.lcAll, caso.lang);
        const QString nome = QStringLiteral("%1/%2").arg(QString::fromLatin1(caso.lcAll),
                                                         QString::fromLatin1(caso.lang));
        const TnComando c = TnFerramentaFirebird(gfix).comando(
            {QStringLiteral("-v"), QStringLiteral("-full"), acentuado}, QStringLiteral("SYSDBA"));
        // Compares in both directions: a missing LC_ALL fails, and so does one added where it was
        // not needed.
        EXPECT_EQ(
            c.ambiente.contains(qMakePair(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"))),
            caso.acrescenta)
            << nome.toStdString();
        const TnCaptura r = ExecutarCapturando(c);
        EXPECT_EQ(r.codigo, 0) << nome.toStdString();
        // Exit code 0 alone is not enough; any captured output also fails the case.
        EXPECT_EQ(r.texto, QString()) << nome.toStdString() << ": " << r.texto.toStdString();
    }
}

TEST(FerramentaFirebird, CopyInTheProgramFolderComesFirst) {
    tnt::PastaTemporaria t;
    DefinirPastaPrograma(t.Caminho());
    DefinirDiretorioBinFirebird(t.Arquivo(QStringLiteral("bin")));
    const TnFerramentaFirebird gbak(QStringLiteral("gbak"));
    // The machine may or may not have its own gbak, so both outcomes are accepted: the path found,
    // or the bare name when the search finds nothing.
    EXPECT_EQ(gbak.Programa(),
              gbak.Localizar().isEmpty() ? QStringLiteral("gbak") : gbak.Localizar());
    const QString bin = t.Escrever(QStringLiteral("bin/gbak"), "#!/bin/sh\n");
    QFile::setPermissions(bin, QFile::permissions(bin) | QFile::ExeOwner);
    // The same object finds a file created after it was constructed, so the search result must not
    // be cached.
    EXPECT_EQ(gbak.Localizar(), bin);
    // The copy in bin stays in place, so this one can only be found by ranking ahead of it.
    const QString copia = t.Escrever(QStringLiteral("gbak"), "#!/bin/sh\n");
    QFile::setPermissions(copia, QFile::permissions(copia) | QFile::ExeOwner);
    EXPECT_EQ(gbak.Localizar(), copia);
    EXPECT_EQ(gbak.comando({}).programa, copia);
    // A failed EXPECT does not end the test, so these resets still run and later tests do not
    // inherit the temporary folder.
    DefinirPastaPrograma({});
    DefinirDiretorioBinFirebird({});
}

} // namespace
