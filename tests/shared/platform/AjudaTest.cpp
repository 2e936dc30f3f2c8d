/*
 * Checks how a help topic becomes a page name and how MostrarAjuda hands that page to the browser.
 * The fixture puts a recording function in place of the program launcher and points the help
 * folder into a temporary one, so most cases only look at the command that would have run. The
 * last case puts the real launcher back and changes the environment so that no browser can be
 * found.
 */
#include "shared/platform/Ajuda.h"

#include "fixtures/TestEnv.h"
#include "shared/processo/ProcessoDesacoplado.h"
#include "shared/programa/TnErro.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace tn;
using tnt::PastaTemporaria;

namespace {

// Launcher and help folder are settings of the whole process, so TearDown has to reset both. The
// recording function also holds a pointer to this fixture and must not outlive it.
class HelpPages : public ::testing::Test {
protected:
    void SetUp() override {
        DefinirIniciadorDesacoplado([this](const QString& programa, const QStringList& args) {
            FInicios.append(programa + QLatin1Char(' ') + args.join(QLatin1Char(' ')));
            return FIniciaOk;
        });
        // Only the path is set; the folder does not exist until a test writes a page into it.
        DefinirArquivoAjuda(FPasta.Arquivo(QStringLiteral("ajuda")));
    }
    void TearDown() override {
        DefinirIniciadorDesacoplado({});
        DefinirArquivoAjuda(QString());
    }

    PastaTemporaria FPasta;
    QStringList FInicios;
    // The launcher's answer. It is read at the time of the call, so a test can change it after
    // SetUp.
    bool FIniciaOk = true;
};

} // namespace

// Every ".htm" is removed first, then the dots left become underscores and ".html" is added:
// "a.htm.b.htm" gives "a.b", then "a_b.html". Dots in a folder name are replaced too, but the
// slash stays.
TEST(PaginaDoTopico, ExtensionRemovedAndDotsReplaced) {
    struct Caso {
        const char* topico;
        const char* pagina;
    };
    const Caso casos[] = {
        {"Tornivo.htm", "Tornivo.html"},           {"Tornivo", "Tornivo.html"},
        {"config.geral.htm", "config_geral.html"}, {"a.htm.b.htm", "a_b.html"},
        {"v1.0/Tornivo", "v1_0/Tornivo.html"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(PaginaDoTopico(QString::fromLatin1(c.topico)), QString::fromLatin1(c.pagina))
            << c.topico;
    }
}

TEST_F(HelpPages, OpensTheTopicPageInTheBrowser) {
    const QString pagina = FPasta.Escrever(QStringLiteral("ajuda/Tornivo.html"), "<html></html>");
    MostrarAjuda(QStringLiteral("Tornivo.htm"));
    // Stops the test here if nothing was started, as the next line reads the first entry.
    ASSERT_EQ(FInicios.size(), 1);
    EXPECT_EQ(FInicios[0], QStringLiteral("xdg-open ") + QUrl::fromLocalFile(pagina).toString());
}

TEST_F(HelpPages, MissingHelpRaisesItsMessage) {
    // First with no help folder at all, then with a folder that lacks the page. The order matters,
    // because the folder stays once it is written.
    for (bool comPasta : {false, true}) {
        if (comPasta) {
            FPasta.Escrever(QStringLiteral("ajuda/Outro.html"), "x");
        }
        try {
            MostrarAjuda(QStringLiteral("Tornivo.htm"));
            ADD_FAILURE() << "no error raised";
        } catch (const TnErro& e) {
            EXPECT_EQ(e.Mensagem(), QStringLiteral("Arquivo de ajuda não encontrado!"));
        }
    }
    EXPECT_TRUE(FInicios.isEmpty());
}

TEST_F(HelpPages, ABrowserThatCannotStartIsReported) {
    FPasta.Escrever(QStringLiteral("ajuda/Tornivo.html"), "x");
    FIniciaOk = false;
    EXPECT_THROW(MostrarAjuda(QStringLiteral("Tornivo.htm")), TnErro);
}

// The desktop's real opener on a machine with no browser: it fails at once,
// and the user learns where the page is instead of nothing happening.
TEST_F(HelpPages, NoBrowserInstalledTellsWhereThePageIs) {
    const QString pagina = FPasta.Escrever(QStringLiteral("ajuda/Tornivo.html"), "x");
    DefinirIniciadorDesacoplado({});
    // The order counts: the first five are removed below, the other four get new values.
    const QStringList nomes = {QStringLiteral("BROWSER"),
                               QStringLiteral("DISPLAY"),
                               QStringLiteral("WAYLAND_DISPLAY"),
                               QStringLiteral("XDG_CURRENT_DESKTOP"),
                               QStringLiteral("DESKTOP_SESSION"),
                               QStringLiteral("PATH"),
                               QStringLiteral("HOME"),
                               QStringLiteral("XDG_DATA_DIRS"),
                               QStringLiteral("XDG_DATA_HOME")};
    QList<QByteArray> antes;
    // Saved before anything is changed. A variable that was not set gives a null array, which
    // tells it apart from an empty one when it is restored.
    for (const QString& n : nomes) {
        antes.append(qgetenv(n.toLatin1().constData()));
    }
    for (const QString& n : nomes.mid(0, 5)) {
        qunsetenv(n.toLatin1().constData());
    }
    // Only the system's own programs, and a home and data folders with no
    // handler registered for web pages.
    qputenv("PATH", "/usr/bin:/bin");
    qputenv("HOME", FPasta.Arquivo(QStringLiteral("casa")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", FPasta.Arquivo(QStringLiteral("casa/dados")).toLocal8Bit());
    qputenv("XDG_DATA_DIRS", FPasta.Arquivo(QStringLiteral("dados")).toLocal8Bit());
    // Keeps the message until the environment is restored. Without an error it stays empty and the
    // checks at the end fail.
    QString mensagem;
    try {
        MostrarAjuda(QStringLiteral("Tornivo.htm"));
    } catch (const TnErro& e) {
        mensagem = e.Mensagem();
    }
    for (qsizetype i = 0; i < nomes.size(); ++i) {
        if (antes[i].isNull()) {
            qunsetenv(nomes[i].toLatin1().constData());
        } else {
            qputenv(nomes[i].toLatin1().constData(), antes[i]);
        }
    }
    EXPECT_TRUE(mensagem.startsWith(QStringLiteral("Não foi possível abrir o navegador")))
        << mensagem.toStdString();
    EXPECT_TRUE(mensagem.endsWith(QStringLiteral("A ajuda está em: ") + pagina))
        << mensagem.toStdString();
}
