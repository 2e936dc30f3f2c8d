// The scheduled run's name, parameters and log, and the command-line text
// that carries the settings file whole.

#include "tornivo/core/inicio/ParametrosTarefa.h"

#include "fixtures/TestEnv.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace tn;
using namespace tn::tornivo;

TEST(ParametrosTarefa, NameParametersAndLogComeFromTheSettingsFile) {
    struct Caso {
        const char* arquivo;
        bool restore;
        const char* nome;
        const char* parametros;
        const char* log;
    };
    // Only the last extension is dropped: "loja 2.0.tnv" keeps its inner dot and gives "loja 2.0",
    // and a file with no extension still gets a ".log". The path is quoted even when it has no
    // blank in it.
    const Caso casos[] = {
        {"/Backup/diario.tnv", true, "diario", "\"/Backup/diario.tnv\" /auto /restore",
         "/Backup/diario.log"},
        {"/Backup/diario.tnv", false, "diario", "\"/Backup/diario.tnv\" /auto",
         "/Backup/diario.log"},
        {"/Meus Backups/loja 2.0.tnv", false, "loja 2.0", "\"/Meus Backups/loja 2.0.tnv\" /auto",
         "/Meus Backups/loja 2.0.log"},
        {"/b/semextensao", false, "semextensao", "\"/b/semextensao\" /auto", "/b/semextensao.log"},
    };
    for (const Caso& c : casos) {
        const QString arquivo = QString::fromUtf8(c.arquivo);
        EXPECT_EQ(NomeTarefa(arquivo), QString::fromUtf8(c.nome)) << c.arquivo;
        EXPECT_EQ(ParametrosTarefa(arquivo, c.restore), QString::fromUtf8(c.parametros))
            << c.arquivo;
        EXPECT_EQ(ArquivoLogTarefa(arquivo), QString::fromUtf8(c.log)) << c.arquivo;
    }
    // Cron starts the program in its own folder: a relative name is made whole.
    EXPECT_EQ(ParametrosTarefa(QStringLiteral("noite.tnv"), false),
              QStringLiteral("\"") + QDir::currentPath() + QStringLiteral("/noite.tnv\" /auto"));
}

TEST(ParametrosTarefa, EveryArgumentSurvivesTheCommandLineText) {
    // Arguments that plain joining would spoil: a blank would split one in two, an empty one would
    // vanish, and a final backslash beside a closing quote would be read as escaping that quote.
    const QStringList argumentos = {
        QStringLiteral("/b/diario.tnv"),
        QStringLiteral("/Meus Backups/a b.tnv"),
        QString(),
        QStringLiteral("aspas \"dentro\""),
        QStringLiteral("barra no fim\\"),
        QStringLiteral("\\\\servidor\\pasta\\"),
        QStringLiteral("barras antes \\\" de aspas"),
        QStringLiteral("\t tab"),
    };
    QStringList textos;
    for (const QString& a : argumentos) {
        EXPECT_EQ(DividirParametros(CitarParametro(a)), QStringList{a}) << a.toStdString();
        textos << CitarParametro(a);
    }
    // Joined by single blanks, the quoted texts must give back the same eight arguments, so no
    // quote or backslash of one may reach into the next.
    EXPECT_EQ(DividirParametros(textos.join(QLatin1Char(' '))), argumentos);
}

TEST(ParametrosTarefa, TextIsSplitAsWindowsSplitsACommandLine) {
    struct Caso {
        const char* texto;
        QStringList argumentos;
    };
    const Caso casos[] = {
        {R"("C:\Backup\diario.tnv" /auto /restore)",
         {R"(C:\Backup\diario.tnv)", "/auto", "/restore"}},
        {"  a   b  ", {"a", "b"}},
        {R"(a"b c"d)", {"ab cd"}},
        {R"(a\\\"b)", {R"(a\"b)"}},
        {R"("a\\" b)", {R"(a\)", "b"}},
        {R"(a\b)", {R"(a\b)"}},
        {R"("")", {""}},
        {"", {}},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(DividirParametros(QString::fromUtf8(c.texto)), c.argumentos) << c.texto;
    }
}
