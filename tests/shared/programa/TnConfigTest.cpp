/*
 * Checks switches that are on while a file of their name exists in a folder. The fixture provides
 * temporary program and home folders and a clock moved by hand, so the 20-second cache of answers
 * can be crossed to the millisecond without waiting. The program folder and HOME are global to the
 * process, so TearDown puts them back.
 */
#include "shared/programa/TnConfig.h"

#include "fixtures/TestEnv.h"
#include "fixtures/TnRelogioDeTeste.h"
#include "shared/programa/Programa.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tn;
using namespace std::chrono_literals;
using tnt::PastaTemporaria;

namespace {

class MarkerSwitches : public ::testing::Test {
protected:
    void SetUp() override {
        DefinirPastaPrograma(FPrograma.Caminho());
        FHomeAntiga = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(FHome.Caminho()));
        // QStandardPaths looks for the user's folder settings under this variable first, so
        // leaving it set could lead to the real documents folder.
        qunsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override {
        DefinirPastaPrograma(QString());
        qputenv("HOME", FHomeAntiga);
    }

    PastaTemporaria FPrograma;
    PastaTemporaria FHome;
    QByteArray FHomeAntiga;
    tnt::TnRelogioDeTeste FRelogio;
    // Built before SetUp runs, so it has to look up the program folder when asked and not in its
    // constructor.
    TnConfig FConfig;
};

} // namespace

// An answer's age counts from the last look at the disk, not from the last question: asking at
// 19,999 ms does not renew it, and neither does asking 5,000 ms after the removal, so 15,000 ms
// more are enough.
TEST_F(MarkerSwitches, MarkersAreNoticedWithinTwentySeconds) {
    const QString pausa = QStringLiteral("MirvaneBakcup.pausado");
    EXPECT_FALSE(FConfig.Ligado(pausa));
    const QString marcador = FPrograma.Escrever(pausa, QByteArray());
    FRelogio.Avancar(19999ms);
    EXPECT_FALSE(FConfig.Ligado(pausa)) << "still the cached answer";
    FRelogio.Avancar(1ms);
    EXPECT_TRUE(FConfig.Ligado(pausa));
    ASSERT_TRUE(QFile::remove(marcador));
    FRelogio.Avancar(5000ms);
    EXPECT_TRUE(FConfig.Ligado(pausa));
    FRelogio.Avancar(15000ms);
    EXPECT_FALSE(FConfig.Ligado(pausa));
    // Names are exact: another case is another switch.
    FPrograma.Escrever(pausa, QByteArray());
    FRelogio.Avancar(20000ms);
    EXPECT_FALSE(FConfig.Ligado(QStringLiteral("mirvanebakcup.pausado")));
    EXPECT_TRUE(FConfig.Ligado(pausa));
}

TEST_F(MarkerSwitches, DesligarRemovesTheMarkerButAnswersTrue) {
    const QString marcador = FPrograma.Escrever(QStringLiteral("uma.vez"), QByteArray());
    // Passing true deletes the file but the answer stays cached, so the switch reads as on until
    // its 20 seconds are over.
    EXPECT_TRUE(FConfig.Ligado(QStringLiteral("uma.vez"), true));
    EXPECT_FALSE(QFile::exists(marcador));
    EXPECT_TRUE(FConfig.Ligado(QStringLiteral("uma.vez"), true));
    FRelogio.Avancar(20000ms);
    EXPECT_FALSE(FConfig.Ligado(QStringLiteral("uma.vez"), true));
}

TEST_F(MarkerSwitches, TerminalServerUsersHaveTheirOwnMarkerFolder) {
    EXPECT_FALSE(FConfig.EhTSPlus());
    EXPECT_EQ(FConfig.DirUsu(), FPrograma.Caminho() + QLatin1Char('/'));

    FPrograma.Escrever(QStringLiteral("tsplus"), QByteArray());
    // FConfig has already answered no and goes on using the program folder, as the last check
    // shows, so a new object is needed to see the marker.
    TnConfig outra;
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
