/*
 * Checks how a start is decided from the argument list, the program's path, the environment and
 * the user. Tables of cases drive InterpretarArgumentos, which yields the settings file, the
 * unattended and restore modes and the request for usage. The functions for the default file, the
 * switch word and the display are also tested on their own. The display test rewrites environment
 * variables and restores them, and the last test forks, since a process that gives up root cannot
 * take it back.
 */
#include "tornivo/core/inicio/TnInicio.h"

#include "fixtures/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tn;
using namespace tn::tornivo;

TEST(Inicio, CommandLineDecidesFileAndMode) {
    struct Caso {
        QStringList args; // without the program path
        const char* arquivo;
        bool automatico;
        bool restore;
    };
    const char* padrao = "/opt/tornivo/tornivo.tnv";
    // The first argument is the file whatever it looks like, so "/auto" alone names a file and
    // also turns the mode on. An empty first argument means the default file but keeps its place,
    // so an "/auto" after it is a switch. Restore counts only in an unattended run: "/restore"
    // works after job_auto.tnv but not after job.tnv. In "/restore /auto" the "/auto" comes too
    // late, and neither mode is set.
    const Caso casos[] = {
        {{}, padrao, false, false},
        {{""}, padrao, false, false},
        {{"", "/auto"}, padrao, true, false},
        {{"/auto"}, "/auto", true, false},
        {{"/jobs/noite_auto.tnv"}, "/jobs/noite_auto.tnv", true, false},
        {{"C:\\jobs\\noite_auto.tnv"}, "C:\\jobs\\noite_auto.tnv", true, false},
        {{"job.tnv", "/AUTO"}, "job.tnv", true, false},
        {{"job.tnv", "-auto"}, "job.tnv", true, false},
        {{"job.tnv", "auto"}, "job.tnv", true, false},
        {{"job.tnv", "/autox"}, "job.tnv", false, false},
        {{"job.tnv", "/auto", "/restore"}, "job.tnv", true, true},
        {{"job.tnv", "/auto", "-RESTORE"}, "job.tnv", true, true},
        {{"job.tnv", "/restore"}, "job.tnv", false, false},
        {{"job_auto.tnv", "/restore"}, "job_auto.tnv", true, true},
        {{"job.tnv", "/restore", "/auto"}, "job.tnv", false, false},
        {{"job.tnv", "/auto.x"}, "job.tnv", true, false},
        {{"/jobs/auto.d/job.tnv"}, "/jobs/auto.d/job.tnv", false, false},
        {{"job.tnv", "/auto", "/restorex"}, "job.tnv", true, false},
    };
    for (const auto& c : casos) {
        const TnInicio i =
            InterpretarArgumentos(QStringList{QStringLiteral("/opt/tornivo/tornivo")} + c.args,
                                  QStringLiteral("/opt/tornivo/tornivo"));
        const std::string nome = c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(i.NomeArquivo, QString::fromUtf8(c.arquivo)) << nome;
        EXPECT_EQ(i.Automatico, c.automatico) << nome;
        EXPECT_EQ(i.Restore, c.restore) << nome;
    }
}

TEST(Inicio, DefaultSettingsFileReplacesTheProgramsExtension) {
    EXPECT_EQ(ArquivoConfiguracaoPadrao(QStringLiteral("/opt/tornivo/tornivo")),
              QStringLiteral("/opt/tornivo/tornivo.tnv"));
    EXPECT_EQ(ArquivoConfiguracaoPadrao(QStringLiteral("/opt/t.v1/tornivo.bin")),
              QStringLiteral("/opt/t.v1/tornivo.tnv"));
    // The dot in the folder t.v1 is not an extension; cutting at the last dot of the whole path
    // would give /opt/t.tnv.
    EXPECT_EQ(ArquivoConfiguracaoPadrao(QStringLiteral("/opt/t.v1/tornivo")),
              QStringLiteral("/opt/t.v1/tornivo.tnv"));
}

TEST(Inicio, SwitchWordIsTheFileNameWithoutExtension) {
    EXPECT_EQ(PalavraChave(QStringLiteral("C:\\a.b\\noite_auto.tnv")),
              QStringLiteral("noite_auto"));
    // A drive colon ends the folder part just as a slash or backslash does, while a leading dash
    // stays in the word. A path ending in a slash has no word.
    EXPECT_EQ(PalavraChave(QStringLiteral("x:auto")), QStringLiteral("auto"));
    EXPECT_EQ(PalavraChave(QStringLiteral("-auto")), QStringLiteral("-auto"));
    EXPECT_EQ(PalavraChave(QStringLiteral("/dir/")), QString());
}

TEST(Inicio, DisplayIsThereOnlyWhenTheWindowingSystemCanBeReached) {
    struct Caso {
        const char* plataforma;
        const char* display;
        const char* wayland;
        bool tela;
    };
    // A platform named in QT_QPA_PLATFORM must find its own display: xcb with only a Wayland
    // display has none, and offscreen has none even with DISPLAY set.
    const Caso casos[] = {
        {"", "", "", false},
        {"", ":0", "", true},
        {"", "", "wayland-0", true},
        {"offscreen", ":0", "", false},
        {"minimal", ":0", "", false},
        {"xcb", "", "wayland-0", false},
        {"wayland", "", "wayland-0", true},
    };
    const char* nomes[3] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
    QByteArray salvo[3];
    bool havia[3];
    for (int i = 0; i < 3; ++i) {
        // qgetenv gives an empty array both for an unset variable and for an empty one, so whether
        // it was set is kept apart for the restore below.
        havia[i] = qEnvironmentVariableIsSet(nomes[i]);
        salvo[i] = qgetenv(nomes[i]);
    }
    for (const auto& c : casos) {
        // Blank cases set the variable to empty text rather than remove it, so HaTela has to treat
        // empty as absent.
        qputenv("QT_QPA_PLATFORM", c.plataforma);
        qputenv("DISPLAY", c.display);
        qputenv("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(HaTela(), c.tela) << c.plataforma << " " << c.display << " " << c.wayland;
    }
    for (int i = 0; i < 3; ++i) {
        if (havia[i]) {
            qputenv(nomes[i], salvo[i]);
        } else {
            qunsetenv(nomes[i]);
        }
    }
}

TEST(Inicio, HelpSwitchAsksForTheUsageOnly) {
    for (const char* chave : {"--help", "-h"}) {
        const TnInicio i = InterpretarArgumentos(
            {QStringLiteral("/opt/tornivo/tornivo"), QString::fromLatin1(chave)},
            QStringLiteral("/opt/tornivo/tornivo"));
        EXPECT_TRUE(i.Uso) << chave;
        EXPECT_FALSE(i.Automatico) << chave;
    }
    // A job file that merely contains the word is still a job file.
    EXPECT_FALSE(InterpretarArgumentos({QStringLiteral("t"), QStringLiteral("help.tnv")},
                                       QStringLiteral("t"))
                     .Uso);
    EXPECT_TRUE(TextoUso().contains(QStringLiteral("Códigos de saída")));
}

// An installed program's folder belongs to root: an ordinary user's job goes
// to the user's own settings folder, where it can be saved and scheduled.
TEST(Inicio, DefaultJobOfAnOrdinaryUserLivesInTheirConfigFolder) {
    // Only root may switch to another user id, so the test is skipped for anyone else.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString programa = pasta.filePath(QStringLiteral("opt/tornivo"));
    // Only the program's folder is made; the program file itself does not exist, so the answer
    // cannot depend on reading it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(programa).path()));
    const QString config = pasta.filePath(QStringLiteral("cfg"));

    // Root keeps the file beside the program.
    EXPECT_EQ(ArquivoTrabalhoPadrao(programa), programa + QStringLiteral(".tnv"));

    int canal[2];
    ASSERT_EQ(::pipe(canal), 0);
    // The change of user happens in a child, so the test process stays root, and the answer comes
    // back through the pipe.
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        ::close(canal[0]);
        ::qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
        // The group goes first, because after setuid the process no longer has the right to change
        // it. The child leaves by _exit so that it neither runs the rest of the tests nor removes
        // the temporary folder its parent still uses.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(3);
        }
        const QByteArray r = ArquivoTrabalhoPadrao(programa).toUtf8();
        const bool ok = ::write(canal[1], r.constData(), r.size()) == r.size();
        ::_exit(ok ? 0 : 4);
    }
    ::close(canal[1]);
    QByteArray lido;
    char bloco[512];
    // Reads until end of file, which comes only once every write end is closed; that is why the
    // parent closes its own copy first. With that copy open, this loop would wait forever.
    for (ssize_t n; (n = ::read(canal[0], bloco, sizeof bloco)) > 0;) {
        lido.append(bloco, n);
    }
    ::close(canal[0]);
    int estado = 0;
    ::waitpid(filho, &estado, 0);
    // Exit code 3 means the change of user failed and 4 a short write. The number printed is the
    // raw wait status, so on Linux code 3 shows as 768.
    ASSERT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << estado;
    EXPECT_EQ(QString::fromUtf8(lido), config + QStringLiteral("/tornivo/tornivo.tnv"));
}
