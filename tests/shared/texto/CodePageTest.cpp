/*
 * Checks the conversions between bytes and text in UTF-8 and Windows-1252. EhUtf8Valido is tested
 * on its own, then the Windows-1252 pair in both directions, then DeAnsi and ParaAnsi, which
 * combine the encodings: reading accepts either one, writing produces UTF-8.
 */
#include "shared/texto/CodePage.h"

#include "fixtures/TestEnv.h"

#include <gtest/gtest.h>

using namespace tn;

TEST(CodePage, Utf8Validation) {
    struct Caso {
        QByteArray bytes;
        bool valido;
    };
    // The explicit length keeps the zero byte inside the array; without it the text would end at
    // "a". The invalid cases sit just past a limit: F4 8F BF BF is the last code point, F4 90 80
    // 80 the first beyond it.
    const Caso casos[] = {
        {"", true},
        {"abc", true},
        {QByteArray("a\0b", 3), true},
        {"\xC3\xA7\xC3\xA3o", true}, // "ção"
        {"\xE2\x82\xAC", true},      // euro sign
        {"\xF0\x9F\x98\x80", true},  // outside the BMP
        {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
        {"\xE7", false},             // "ç" in Windows-1252
        {"Jo\xE3o", false},
        {"\xC0\xAF", false},         // overlong "/"
        {"\xE0\x80\xAF", false},     // overlong
        {"\xF0\x80\x80\xAF", false}, // overlong
        {"\xED\xA0\x80", false},     // encoded surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xC3", false}, // cut short
        {"\xE2\x82", false},
        {"\xC3\x28", false}, // bad continuation
        {"\x80", false},
        {"\xFF\xFE", false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(EhUtf8Valido(c.bytes), c.valido) << c.bytes.toHex().constData();
    }
}

TEST(CodePage, Windows1252FullTable) {
    struct Caso {
        unsigned char byte;
        char16_t unicode;
    };
    // 81, 8D, 8F, 90 and 9D map to the control character of the same number, so that these bytes
    // also survive the trip back.
    const Caso casos[] = {
        {0x41, u'A'},   {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x83, 0x0192},
        {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020}, {0x87, 0x2021}, {0x88, 0x02C6},
        {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152}, {0x8D, 0x008D},
        {0x8E, 0x017D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018}, {0x92, 0x2019},
        {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014},
        {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A}, {0x9C, 0x0153},
        {0x9D, 0x009D}, {0x9E, 0x017E}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xC7, u'Ç'},
        {0xE3, u'ã'},   {0xFF, u'ÿ'},   {0x00, 0x0000},
    };
    for (const auto& c : casos) {
        const QString s = DeWindows1252(QByteArray(1, static_cast<char>(c.byte)));
        // Stops the test before s[0] is read from an empty string.
        ASSERT_EQ(s.size(), 1);
        EXPECT_EQ(s[0].unicode(), c.unicode) << int(c.byte);
        EXPECT_EQ(ParaWindows1252(s), QByteArray(1, static_cast<char>(c.byte))) << int(c.byte);
    }
    // Every byte survives the trip through text and back.
    QByteArray todos;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int b = 0; b < 256; ++b) {
        todos.append(static_cast<char>(b));
    }
    EXPECT_EQ(ParaWindows1252(DeWindows1252(todos)), todos);
    EXPECT_TRUE(CabeEmWindows1252(DeWindows1252(todos)));
}

TEST(CodePage, UnmappableCharactersBecomeOneQuestionMarkEach) {
    struct Caso {
        QString texto;
        QByteArray esperado;
    };
    // U+0080 must not become byte 80: that byte reads back as the euro sign, so the text would
    // change silently. The surrogate pair gives one "?", not one per UTF-16 unit.
    const Caso casos[] = {
        {QStringLiteral("ação €"), "a\xE7\xE3o \x80"},
        {QStringLiteral("日本"), "??"},
        {QStringLiteral("x😀y"), "x?y"},        // a pair of surrogates is one character
        {QString(QChar(0xD800)) + u'a', "?a"}, // a lone surrogate
        {QString(QChar(0x0080)), "?"},         // C1 control that 1252 assigns to €'s byte
    };
    for (const auto& c : casos) {
        EXPECT_EQ(ParaWindows1252(c.texto), c.esperado) << c.texto.toStdString();
    }
    EXPECT_FALSE(CabeEmWindows1252(QStringLiteral("日")));
}

TEST(CodePage, AnsiReadsUtf8FirstThenWindows1252) {
    struct Caso {
        QByteArray bytes;
        QString texto;
    };
    // In the last case C3 A7 alone would be "ç", but the lone E7 makes the whole array invalid
    // UTF-8, so those two bytes are read as two characters.
    const Caso casos[] = {
        {"", QString()},
        {"C:\\dados\\base.fdb", QStringLiteral("C:\\dados\\base.fdb")},
        {"Jo\xC3\xA3o", QStringLiteral("João")},
        {"Jo\xE3o", QStringLiteral("João")},
        {"\x80 5,00", QStringLiteral("€ 5,00")},
        // One invalid byte sends the whole text to the old code page.
        {"\xC3\xA7 \xE7", QStringLiteral("Ã§ ç")},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(DeAnsi(c.bytes), c.texto) << c.bytes.toHex().constData();
    }
    // The euro sign is written as the three bytes E2 82 AC, not as the single byte 80. That is why
    // text outside Windows-1252 also survives the round trip below.
    EXPECT_EQ(ParaAnsi(QStringLiteral("João €")), QByteArray("Jo\xC3\xA3o \xE2\x82\xAC"));
    EXPECT_EQ(DeAnsi(ParaAnsi(QStringLiteral("日本😀"))), QStringLiteral("日本😀"));
}
