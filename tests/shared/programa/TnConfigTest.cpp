#include "shared/programa/TnConfig.h"

#include "fixtures/TestEnv.h"
#include "shared/programa/Programa.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tn;
using tnt::PastaTemporaria;

namespace {

class MarkerSwitches : public ::testing::Test {
protected:
    void SetUp() override {
        DefinirPastaPrograma(FPrograma.Caminho());
        FHomeAntiga = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(FHome.Caminho()));
        qunsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override {
        DefinirPastaPrograma(QString());
        qputenv("HOME", FHomeAntiga);
    }

    PastaTemporaria FPrograma;
    PastaTemporaria FHome;
    QByteArray FHomeAntiga;
    std::int64_t FAgora = 1000;
    TnConfig FConfig{[this] { return FAgora; }};
};

} // namespace

TEST_F(MarkerSwitches, MarkersAreNoticedWithinTwentySeconds) {
    const QString pausa = QStringLiteral("MirvaneBakcup.pausado");
    EXPECT_FALSE(FConfig.Ligado(pausa));
    const QString marcador = FPrograma.Escrever(pausa, QByteArray());
    FAgora += 19999;
    EXPECT_FALSE(FConfig.Ligado(pausa)) << "still the cached answer";
    FAgora += 1;
    EXPECT_TRUE(FConfig.Ligado(pausa));
    ASSERT_TRUE(QFile::remove(marcador));
    FAgora += 5000;
    EXPECT_TRUE(FConfig.Ligado(pausa));
    FAgora += 15000;
    EXPECT_FALSE(FConfig.Ligado(pausa));
    // Names are exact: another case is another switch.
    FPrograma.Escrever(pausa, QByteArray());
    FAgora += 20000;
    EXPECT_FALSE(FConfig.Ligado(QStringLiteral("mirvanebakcup.pausado")));
    EXPECT_TRUE(FConfig.Ligado(pausa));
}

TEST_F(MarkerSwitches, DesligarRemovesTheMarkerButAnswersTrue) {
    const QString marcador = FPrograma.Escrever(QStringLiteral("uma.vez"), QByteArray());
    EXPECT_TRUE(FConfig.Ligado(QStringLiteral("uma.vez"), true));
    EXPECT_FALSE(QFile::exists(marcador));
    EXPECT_TRUE(FConfig.Ligado(QStringLiteral("uma.vez"), true));
    FAgora += 20000;
    EXPECT_FALSE(FConfig.Ligado(QStringLiteral("uma.vez"), true));
}

TEST_F(MarkerSwitches, TerminalServerUsersHaveTheirOwnMarkerFolder) {
    EXPECT_FALSE(FConfig.EhTSPlus());
    EXPECT_EQ(FConfig.DirUsu(), FPrograma.Caminho() + QLatin1Char('/'));

    FPrograma.Escrever(QStringLiteral("tsplus"), QByteArray());
    TnConfig outra([this] { return FAgora; });
    EXPECT_TRUE(outra.EhTSPlus());
    // The documents folder is $HOME/Documents when the user has not moved it.
    EXPECT_EQ(outra.DirUsu(), FHome.Caminho() + QStringLiteral("/Mirvane/"));
    FHome.Escrever(QStringLiteral("Mirvane/MirvaneBakcup.pausado"), QByteArray());
    EXPECT_TRUE(outra.Ligado(QStringLiteral("MirvaneBakcup.pausado")));
    EXPECT_FALSE(FConfig.Ligado(QStringLiteral("MirvaneBakcup.pausado")));
}

TEST(TnConfig, OneSharedInstance) {
    EXPECT_EQ(&TnConfig::Instancia(), &TnConfig::Instancia());
}
