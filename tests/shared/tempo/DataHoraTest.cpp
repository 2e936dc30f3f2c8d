/*
 * Checks the formatting of a date and time by a pattern of letters, with Portuguese names for days
 * and months. One table runs many patterns against a single moment, a second one varies the moment
 * to reach midnight, noon and one-digit values, and the last test lists the input that must raise
 * an error instead of giving an empty or partial text.
 */
#include "shared/tempo/DataHora.h"

#include "fixtures/TestEnv.h"
#include "shared/programa/TnErro.h"

#include <gtest/gtest.h>

using namespace tn;

namespace {
// The parameter n is the minute, as in the patterns, where m is normally the month.
QDateTime Quando(int a, int m, int d, int h, int n, int s = 0, int z = 0) {
    return QDateTime(QDate(a, m, d), QTime(h, n, s, z));
}
} // namespace

// Friday 31 December 2021, 15:30:07.045
TEST(FormatarDataHora, Specifiers) {
    const QDateTime t = Quando(2021, 12, 31, 15, 30, 7, 45);
    struct Caso {
        const char* padrao;
        const char* esperado;
    };
    // A run longer than the longest form counts as that form: "yyyyy" gives 2021. After an hour, m
    // means minutes even across a colon or quoted text, but the x in "hhxmm" breaks the link and
    // gives month 12. An am/pm marker changes the hour written before it, 15 to 03, so the whole
    // pattern must be known before the hour is formatted.
    const Caso casos[] = {
        {"YYMMDDHHNN", "2112311530"},
        {"yymmddhhnn", "2112311530"},
        {"yyyy", "2021"},
        {"yyy", "2021"},
        {"y", "21"},
        {"yyyyy", "2021"},
        {"Yy", "2121"}, // two specifiers: runs are of one character
        {"m", "12"},
        {"mm", "12"},
        {"mmm", "dez"},
        {"mmmm", "dezembro"},
        {"mmmmmm", "dezembro"},
        {"d", "31"},
        {"dd", "31"},
        {"ddd", "sex"},
        {"dddd", "sexta-feira"},
        {"ddddd", "31/12/2021"},
        {"dddddd", "sexta-feira, 31 de dezembro de 2021"},
        {"h", "15"},
        {"hh", "15"},
        {"hhh", "15"},
        {"n", "30"},
        {"nn", "30"},
        {"nnn", "30"},
        {"s", "7"},
        {"ss", "07"},
        {"sss", "07"},
        {"z", "45"},
        {"zz", "45"},
        {"zzz", "045"},
        {"zzzz", "045"},
        {"hh:mm", "15:30"},   // minutes after an hour
        {"hh'h'mm", "15h30"}, // a quoted literal does not break the rule
        {"hhxmm", "15x12"},   // another letter does
        {"hh:mm:ss", "15:30:07"},
        {"dd/mm/yyyy", "31/12/2021"},
        {"yyyy-mm-dd_hh-nn", "2021-12-31_15-30"},
        {"'Backup' yymmdd", "Backup 211231"},
        {"\"dd\"dd", "dd31"},
        {"'it''s'", "its"}, // two quoted texts side by side
        {"hh am/pm", "03 pm"},
        {"hh AM/PM", "03 PM"},
        {"hh A/P", "03 P"},
        {"hh ampm", "03 PM"},
        {"aaa aaaa", "sex sexta-feira"},
        {"t", "15:30"},
        {"tt", "15:30:07"},
        {"c", "31/12/2021 15:30:07"},
        {"_x-#@!", "_x-#@!"}, // other characters are copied
        {"ção", "ção"},
        {"Backup", "Ba31/12/2021 15:30:07kup"}, // c is a specifier anywhere
        {"gee", "gee"},                         // e and g (eras) are not
    };
    for (const auto& c : casos) {
        // The table holds UTF-8 bytes, so names such as "ção" need fromUtf8 on both sides.
        EXPECT_EQ(FormatarDataHora(QString::fromUtf8(c.padrao), t), QString::fromUtf8(c.esperado))
            << c.padrao;
    }
}

TEST(FormatarDataHora, TwelveHourClockAndZeroPadding) {
    struct Caso {
        QDateTime t;
        const char* padrao;
        const char* esperado;
    };
    // On the twelve-hour clock both hour 0 and hour 12 are written 12, and only the marker tells
    // them apart. In quotes the marker is mere text, so 21 stays 21.
    const Caso casos[] = {
        {Quando(2022, 1, 2, 0, 5), "hh:nn am/pm", "12:05 am"},
        {Quando(2022, 1, 2, 12, 5), "h:nn a/p", "12:05 p"},
        {Quando(2022, 1, 2, 9, 5), "h:n", "9:5"},
        {Quando(2022, 1, 2, 9, 5), "hh:nn", "09:05"},
        {Quando(2022, 1, 2, 9, 5), "d/m/yy", "2/1/22"},
        {Quando(2022, 1, 2, 9, 5), "dddd ddd", "domingo dom"},
        {Quando(2022, 3, 7, 9, 5), "mmmm dddd", "março segunda-feira"},
        {Quando(2022, 3, 12, 9, 5), "ddd", "sáb"},
        {Quando(2022, 1, 2, 0, 0), "c", "02/01/2022"}, // midnight: date alone
        {Quando(2005, 1, 2, 0, 0), "yy", "05"},
        {Quando(2022, 1, 2, 21, 0), "hh 'am/pm'", "21 am/pm"}, // a quoted marker is text
    };
    for (const auto& c : casos) {
        EXPECT_EQ(FormatarDataHora(QString::fromUtf8(c.padrao), c.t), QString::fromUtf8(c.esperado))
            << c.padrao;
    }
}

TEST(FormatarDataHora, PatternsThatGiveNoNameRaise) {
    const QDateTime t = Quando(2021, 12, 31, 15, 30);
    // Three kinds fail here: an empty pattern, a quote of either sort that is not closed, and a
    // pair of quotes with nothing inside, which is well formed but yields no text.
    for (const char* padrao : {"", "'abc", "yy\"mm", "''", "\"\""}) {
        EXPECT_THROW(FormatarDataHora(QString::fromUtf8(padrao), t), TnErro) << padrao;
    }
    // The pattern is good here; the null date is what must raise.
    EXPECT_THROW(FormatarDataHora(QStringLiteral("yy"), QDateTime()), TnErro);
    try {
        // The message has to quote the faulty pattern, so that whoever typed it can recognise it.
        FormatarDataHora(QStringLiteral("yy'mm"), t);
        FAIL();
    } catch (const TnErro& e) {
        EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("yy'mm")));
    }
}
