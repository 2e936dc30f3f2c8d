#include "shared/platform/Ajuda.h"

#include "fixtures/TestEnv.h"
#include "shared/processo/ProcessoDesacoplado.h"
#include "shared/programa/TnErro.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace tn;
using tnt::PastaTemporaria;

namespace {

class HelpPages : public ::testing::Test {
protected:
    void SetUp() override {
        DefinirIniciadorDesacoplado([this](const QString& programa, const QStringList& args) {
            FInicios.append(programa + QLatin1Char(' ') + args.join(QLatin1Char(' ')));
            return FIniciaOk;
        });
        DefinirArquivoAjuda(FPasta.Arquivo(QStringLiteral("ajuda")));
    }
    void TearDown() override {
        DefinirIniciadorDesacoplado({});
        DefinirArquivoAjuda(QString());
    }

    PastaTemporaria FPasta;
    QStringList FInicios;
    bool FIniciaOk = true;
};

} // namespace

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
    ASSERT_EQ(FInicios.size(), 1);
    EXPECT_EQ(FInicios[0], QStringLiteral("xdg-open ") + QUrl::fromLocalFile(pagina).toString());
}

TEST_F(HelpPages, MissingHelpRaisesItsMessage) {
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
