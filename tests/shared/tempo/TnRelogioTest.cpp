/*
 * Checks that the program's clock follows the system until a TnRelogioDeTeste is constructed, and
 * again once that object is destroyed. TnRelogio is read through static calls, while the test
 * object moves what those calls return. Two quantities are followed: the wall time from Agora,
 * which may be set back, and the monotonic count from Ns and Ms, which may not.
 */
#include "shared/tempo/TnRelogio.h"

#include "fixtures/TnRelogioDeTeste.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using tn::TnRelogio;
using tnt::TnRelogioDeTeste;

TEST(TnRelogio, WithoutReplacementItIsTheSystemsClock) {
    const QDateTime antes = QDateTime::currentDateTime();
    const QDateTime agora = TnRelogio::Agora();
    const QDateTime depois = QDateTime::currentDateTime();
    EXPECT_LE(antes, agora);
    EXPECT_LE(agora, depois);
    EXPECT_EQ(agora.timeSpec(), Qt::LocalTime);

    // The real clock can only be bounded from below, since a sleep may last longer than asked. Ms
    // is compared with Ns divided by a million, so both must count from the same origin.
    const std::int64_t ns = TnRelogio::Ns();
    std::this_thread::sleep_for(2ms);
    EXPECT_GE(TnRelogio::Ns() - ns, 2000000);
    EXPECT_GE(TnRelogio::Ms() - ns / 1000000, 2);
}

TEST(TnRelogio, AReplacementHoldsForItsScopeThenTheRealClockIsBack) {
    const QDateTime momento(QDate(2030, 5, 6), QTime(7, 8, 9, 250));
    {
        TnRelogioDeTeste relogio(momento);
        const std::int64_t ms = TnRelogio::Ms();
        std::this_thread::sleep_for(2ms);
        EXPECT_EQ(TnRelogio::Agora(), momento) << "stands still";
        EXPECT_EQ(TnRelogio::Ms(), ms);

        relogio.Avancar(1500ms);
        EXPECT_EQ(TnRelogio::Agora(), momento.addMSecs(1500));
        EXPECT_EQ(TnRelogio::Ms(), ms + 1500);
        // Steps below a millisecond add up on the wall clock too.
        for (int i = 0; i < 4; ++i) {
            // Four steps of 250 us make 1 ms, which moves the wall time from 1500 to 1501 ms past
            // the start. Rounding each step down to milliseconds would lose all four.
            relogio.Avancar(250us);
        }
        EXPECT_EQ(TnRelogio::Agora(), momento.addMSecs(1501));

        // Other threads read the same clock.
        QDateTime vista;
        // The join comes before vista is read, so the two threads do not race on it.
        std::thread([&vista] { vista = TnRelogio::Agora(); }).join();
        EXPECT_EQ(vista, momento.addMSecs(1501));
    }
    const QDateTime antes = QDateTime::currentDateTime();
    const QDateTime agora = TnRelogio::Agora();
    EXPECT_LE(antes, agora);
    EXPECT_LE(agora, QDateTime::currentDateTime());
}

TEST(TnRelogio, SettingTheWallTimeBackLeavesTheMonotonicCountAlone) {
    TnRelogioDeTeste relogio;
    EXPECT_EQ(TnRelogio::Agora(), TnRelogioDeTeste::MomentoPadrao());
    const std::int64_t ns = TnRelogio::Ns();
    const QDateTime ontem = TnRelogioDeTeste::MomentoPadrao().addDays(-1);
    relogio.Definir(ontem);
    EXPECT_EQ(TnRelogio::Agora(), ontem);
    EXPECT_EQ(TnRelogio::Ns(), ns);
    relogio.Avancar(3s);
    EXPECT_EQ(TnRelogio::Agora(), ontem.addSecs(3));
    // The refused step must change nothing: the count checked next is exactly the 3 s advanced
    // before it.
    EXPECT_THROW(relogio.Avancar(-1ms), std::invalid_argument);
    EXPECT_EQ(TnRelogio::Ns(), ns + 3000000000);
}

// Readings taken before, inside and after replacements, nested ones too,
// never decrease, however far a replacement ran ahead of real time.
TEST(TnRelogio, TheMonotonicCountNeverGoesBackAcrossReplacements) {
    std::vector<std::int64_t> leituras{TnRelogio::Ns()};
    {
        TnRelogioDeTeste fora;
        leituras.push_back(TnRelogio::Ns());
        {
            TnRelogioDeTeste dentro;
            leituras.push_back(TnRelogio::Ns());
            dentro.Avancar(2h);
            leituras.push_back(TnRelogio::Ns());
        }
        // The outer clock continues from the inner one's last reading; its
        // wall time stays where it was.
        leituras.push_back(TnRelogio::Ns());
        EXPECT_EQ(TnRelogio::Agora(), TnRelogioDeTeste::MomentoPadrao());
        fora.Avancar(1h);
        leituras.push_back(TnRelogio::Ns());
    }
    leituras.push_back(TnRelogio::Ns());
    std::this_thread::sleep_for(1ms);
    leituras.push_back(TnRelogio::Ns());
    for (size_t i = 1; i < leituras.size(); ++i) {
        EXPECT_GE(leituras[i], leituras[i - 1]) << "reading " << i;
    }
    // Two hours on the inner clock and one on the outer make 10800 s. The 64-bit factor comes
    // first because the product in nanoseconds does not fit an int.
    EXPECT_GE(leituras.back() - leituras.front(), std::int64_t(3) * 3600 * 1000000000);
    EXPECT_GT(leituras.back(), leituras[leituras.size() - 2]) << "the real clock runs again";
}
