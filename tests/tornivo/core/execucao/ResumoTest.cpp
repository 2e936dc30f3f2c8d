// The summary line: whole kilobytes per archive, added up, in the locale's
// notation.

#include "tornivo/core/execucao/Resumo.h"

#include "fixtures/TestEnv.h"

#include <gtest/gtest.h>

using namespace tn;
using namespace tn::tornivo;

namespace {

// One group holding the given names; the files are looked for only when KbDoPlano joins them to a
// folder.
TnPlanoBackup Plano(const QStringList& nomes) {
    TnPlanoBackup plano{TBackupFile()};
    plano[0].FileBackup = nomes;
    return plano;
}

TEST(Resumo, EachArchiveCountsItsWholeKilobytes) {
    tnt::PastaTemporaria pasta;
    // One byte short of a kilobyte, so it counts as 0.
    pasta.Escrever(QStringLiteral("a.zip"), QByteArray(1023, 'a'));
    // Two files of 1536 bytes give 1 + 1 = 2; adding the bytes first would give 3072 / 1024 = 3.
    pasta.Escrever(QStringLiteral("b.zip"), QByteArray(1536, 'b'));
    pasta.Escrever(QStringLiteral("c.zip"), QByteArray(1536, 'c'));
    // The one byte over 3 MiB is dropped: 3072, not 3073.
    pasta.Escrever(QStringLiteral("d.zip"), QByteArray(3 * 1024 * 1024 + 1, 'd'));
    const QString dir = pasta.Caminho() + QLatin1Char('/');
    struct Caso {
        QStringList nomes;
        double kb;
    };
    const Caso casos[] = {
        {{QStringLiteral("a.zip")}, 0},
        {{QStringLiteral("b.zip"), QStringLiteral("c.zip")}, 2},
        {{QStringLiteral("falta.zip")}, 0}, // -1 divided by 1024 is 0
        {{QStringLiteral("a.zip"), QStringLiteral("falta.zip"), QStringLiteral("d.zip")}, 3072},
        {{}, 0},
    };
    for (const Caso& c : casos) {
        // Exact comparison of doubles holds here because the sums are small whole numbers.
        EXPECT_EQ(KbDoPlano(Plano(c.nomes), dir), c.kb) << c.nomes.join(' ').toStdString();
    }
}

TEST(Resumo, TwoDecimalsWithTheLocaleSeparatorAndNoGrouping) {
    const QString tempo = QStringLiteral("00:01:02,345.###");
    // Seven digits, so grouping would show as 1.234.567,00. The time text has its own comma and
    // point and must come through unchanged.
    EXPECT_EQ(TextoResumo(1234567, tempo, QLocale(QLocale::Portuguese, QLocale::Brazil)),
              QStringLiteral("Backup Finalizado! Com 1234567,00 kb Em 00:01:02,345.###"));
    EXPECT_EQ(TextoResumo(2, tempo, QLocale::c()),
              QStringLiteral("Backup Finalizado! Com 2.00 kb Em 00:01:02,345.###"));
}

} // namespace
