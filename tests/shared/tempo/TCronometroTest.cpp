/*
 * Checks the text made from a microsecond count and the stopwatch that produces such counts.
 * IniciarCronometro has to run before TempoDecorrido, which returns the text and leaves the
 * matching count in Microssegundos. The last test installs a test clock, so its result is exact.
 */
#include "shared/tempo/TCronometro.h"

#include "fixtures/TnRelogioDeTeste.h"

#include <gtest/gtest.h>

#include <limits>

using namespace std::chrono_literals;

using namespace tn;

TEST(FormatarMicrossegundos, MasksDigitsBelowThePrecisionOfTheLength) {
    struct Caso {
        std::int64_t valor;
        const char* esperado;
    };
    // 65432100 is 65 whole seconds plus a fraction: the text is 00:01:05 and the eight places
    // after it are masked. The minimum has no positive counterpart in 64 bits.
    const Caso casos[] = {
        {0, "00:00:00,000.000"},
        {512345, "00:00:00,512.345"},
        {1234567, "00:00:01,234.56#"},
        {-1234567, "-00:00:01,234.56#"},
        {10000000, "00:00:10,000.###"},
        {65432100, "00:01:05########"},
        {3723004005, "01:02:03########"},
        {400000000000, "111:06:40########"},
        {std::numeric_limits<std::int64_t>::min(), "-2562047788:00:54########"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(FormatarMicrossegundos(c.valor), QString::fromLatin1(c.esperado)) << c.valor;
    }
}

TEST(TCronometro, ElapsedTimeIsReadFromAMonotonicClock) {
    TCronometro c;
    IniciarCronometro(c);
    const QString texto = TempoDecorrido(c);
    EXPECT_GE(c.Fim, c.Inicio);
    EXPECT_GE(c.Microssegundos, 0);
    EXPECT_EQ(texto, FormatarMicrossegundos(c.Microssegundos));
}

TEST(Cronometro, ElapsedTimeComesFromTheProgramsClock) {
    tnt::TnRelogioDeTeste relogio;
    TCronometro c;
    IniciarCronometro(c);
    relogio.Avancar(65432100us);
    EXPECT_EQ(TempoDecorrido(c), QStringLiteral("00:01:05########"));
    EXPECT_EQ(c.Microssegundos, 65432100);
}
