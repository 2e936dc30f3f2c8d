#include "tornivo/core/inicio/TnInicio.h"

#include "fixtures/TestEnv.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(ArquivoConfiguracaoPadrao(QStringLiteral("/opt/t.v1/tornivo")),
              QStringLiteral("/opt/t.v1/tornivo.tnv"));
}

TEST(Inicio, SwitchWordIsTheFileNameWithoutExtension) {
    EXPECT_EQ(PalavraChave(QStringLiteral("C:\\a.b\\noite_auto.tnv")),
              QStringLiteral("noite_auto"));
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
        havia[i] = qEnvironmentVariableIsSet(nomes[i]);
        salvo[i] = qgetenv(nomes[i]);
    }
    for (const auto& c : casos) {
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
