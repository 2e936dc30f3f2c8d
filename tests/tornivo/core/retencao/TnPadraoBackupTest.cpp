// The mask read back as a pattern: which names a job can have made, the set
// a segment belongs to, and the moment its stamp tells.
#include "tornivo/core/retencao/TnPadraoBackup.h"

#include "shared/tempo/DataHora.h"

#include <gtest/gtest.h>

namespace {

using tn::tornivo::TnPadraoBackup;

struct CasoNome {
    const char* mascara;
    QStringList prefixos;
    QStringList extensoes;
    const char* nome;
    const char* conjunto; // nullptr: not this job's
    bool segmento;
    QDateTime data; // invalid: the name tells no date
};

const QStringList kZip{QStringLiteral(".zip")};
const QStringList kSemPrefixo{QString()};

QDateTime Em(int a, int m, int d, int h = 0, int n = 0, int s = 0) {
    return QDateTime(QDate(a, m, d), QTime(h, n, s));
}

class NomesDaMascara : public ::testing::TestWithParam<CasoNome> {};

TEST_P(NomesDaMascara, RecognisesOnlyWhatTheMaskMakes) {
    const CasoNome& c = GetParam();
    const TnPadraoBackup padrao(QString::fromUtf8(c.mascara), c.prefixos, c.extensoes);
    const auto r = padrao.Reconhecer(QString::fromUtf8(c.nome));
    if (c.conjunto == nullptr) {
        EXPECT_FALSE(r.has_value()) << r->Conjunto.toStdString();
        return;
    }
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->Conjunto, QString::fromUtf8(c.conjunto));
    EXPECT_EQ(r->Segmento, c.segmento);
    EXPECT_EQ(r->Data, c.data);
}

INSTANTIATE_TEST_SUITE_P(
    Tabela, NomesDaMascara,
    ::testing::Values(
        CasoNome{"YYMMDDHHNN", kSemPrefixo, kZip, "2112311530.zip", "2112311530.zip", false,
                 Em(2021, 12, 31, 15, 30)},
        CasoNome{"YYMMDDHHNN", kSemPrefixo, kZip, "2112311530.z01", "2112311530.zip", true,
                 Em(2021, 12, 31, 15, 30)},
        CasoNome{"YYMMDDHHNN",
                 kSemPrefixo,
                 {QStringLiteral(".7z")},
                 "2112311530.7z.002",
                 "2112311530.7z",
                 true,
                 Em(2021, 12, 31, 15, 30)},
        // A ZIP segment is a ZIP set's only.
        CasoNome{"YYMMDDHHNN",
                 kSemPrefixo,
                 {QStringLiteral(".7z")},
                 "2112311530.z01",
                 nullptr,
                 false,
                 {}},
        CasoNome{"YYMMDDHHNN",
                 {QString(), QStringLiteral("_fotos")},
                 kZip,
                 "2112311530_fotos.zip",
                 "2112311530_fotos.zip",
                 false,
                 Em(2021, 12, 31, 15, 30)},
        CasoNome{"YYMMDDHHNN", kSemPrefixo, kZip, "2112311530_fotos.zip", nullptr, false, {}},
        // What a run leaves beside its archives for a while is not a backup.
        CasoNome{"YYMMDDHHNN", kSemPrefixo, kZip, "2112311530.zip.anterior", nullptr, false, {}},
        CasoNome{"YYMMDDHHNN",
                 kSemPrefixo,
                 kZip,
                 "2112311530.zip.4242-0a1b2c3d.parcial",
                 nullptr,
                 false,
                 {}},
        CasoNome{"YYMMDDHHNN", kSemPrefixo, kZip, "211231153.zip", nullptr, false, {}},
        CasoNome{"YYMMDDHHNN", kSemPrefixo, kZip, "notas.zip", nullptr, false, {}},
        CasoNome{"YYMMDDHHNN", kSemPrefixo, kZip, "2112311530.7z", nullptr, false, {}},
        // Month 13 is digits all the same: this job's name, with no date.
        CasoNome{"YYMMDDHHNN", kSemPrefixo, kZip, "2113311530.zip", "2113311530.zip", false, {}},
        CasoNome{"yyyy-mm-dd_dddd", kSemPrefixo, kZip, "2021-12-31_sexta-feira.zip",
                 "2021-12-31_sexta-feira.zip", false, Em(2021, 12, 31)},
        CasoNome{"dd mmm yyyy", kSemPrefixo, kZip, "31 dez 2021.zip", "31 dez 2021.zip", false,
                 Em(2021, 12, 31)},
        CasoNome{"dd mmmm yyyy", kSemPrefixo, kZip, "05 março 2021.zip", "05 março 2021.zip", false,
                 Em(2021, 3, 5)},
        CasoNome{"'bk'yyyymmdd", kSemPrefixo, kZip, "bk20211231.zip", "bk20211231.zip", false,
                 Em(2021, 12, 31)},
        CasoNome{"yymmddhhnnam/pm", kSemPrefixo, kZip, "2112310330pm.zip", "2112310330pm.zip",
                 false, Em(2021, 12, 31, 15, 30)},
        // A weekday only: seven names that overwrite themselves, no date.
        CasoNome{"dddd", kSemPrefixo, kZip, "sexta-feira.zip", "sexta-feira.zip", false, {}},
        CasoNome{"dddd", kSemPrefixo, kZip, "sexta.zip", nullptr, false, {}},
        // A mask that cannot give a name is the default one, as for the run.
        CasoNome{"dd/mm", kSemPrefixo, kZip, "2112311530.zip", "2112311530.zip", false,
                 Em(2021, 12, 31, 15, 30)}));

// Whatever the formatter writes, the pattern reads back, with its moment.
TEST(PadraoBackup, EveryStampTheFormatterWritesIsReadBack) {
    const QDateTime momentos[] = {Em(2021, 12, 31, 15, 30, 10), Em(2024, 2, 29, 0, 5, 0),
                                  Em(2030, 7, 4, 12, 0, 59)};
    const char* mascaras[] = {"YYMMDDHHNN", "yyyymmddhhnnss",          "yyyy-mm-dd_hh.nn",
                              "d-m-yy h.n", "dddd dd mmmm yyyy hh.nn", "ddd d mmm yyyy hhnn",
                              "aaaa yymmdd"};
    for (const char* m : mascaras) {
        const QString mascara = QString::fromUtf8(m);
        const TnPadraoBackup padrao(mascara, {QString(), QStringLiteral("_x")}, kZip);
        for (const QDateTime& t : momentos) {
            const QString nome = tn::FormatarDataHora(mascara, t) + QStringLiteral("_x.zip");
            const auto r = padrao.Reconhecer(nome);
            ASSERT_TRUE(r.has_value()) << m << " " << nome.toStdString();
            EXPECT_EQ(r->Serie, QStringLiteral("_x.zip"));
            // The date always; the time to the precision the mask writes.
            EXPECT_EQ(r->Data.date(), t.date()) << m << " " << nome.toStdString();
            if (mascara.contains(QLatin1Char('n'), Qt::CaseInsensitive)) {
                EXPECT_EQ(r->Data.time().hour(), t.time().hour()) << m;
                EXPECT_EQ(r->Data.time().minute(), t.time().minute()) << m;
            }
        }
    }
}

TEST(PadraoBackup, PrefixesAreThoseOfEveryGroupTheLinesMake) {
    EXPECT_EQ(TnPadraoBackup::PrefixosDasLinhas({QStringLiteral("/dados/"),
                                                 QStringLiteral("_dados;comentário"),
                                                 QStringLiteral("/fotos/")}),
              (QStringList{QStringLiteral("_dados"), QString()}));
    EXPECT_EQ(TnPadraoBackup::PrefixosDasLinhas({}), QStringList{QString()});
}

} // namespace
