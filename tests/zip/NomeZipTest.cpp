/*
 * Checks how a path becomes a stored name, how that name is encoded, and how a time is packed into
 * DOS fields.
 */
#include "zip/NomeZip.h"

#include <gtest/gtest.h>

namespace {

TEST(NomeZip, PathBecomesTheStoredName) {
    const std::pair<const char*, const char*> casos[] = {
        {"/Dados/Empresa/a.txt", "Dados/Empresa/a.txt"},
        {"/Dados/./Empresa/../a.txt", "Dados/Empresa/a.txt"},
        {"//Dados//a.txt", "Dados/a.txt"},
        {"/../../etc/passwd", "etc/passwd"},
        {"C:\\Dados\\Empresa\\a.txt", "C:/Dados/Empresa/a.txt"},
        {"/", ""},
        {"/./..", ""},
    };
    for (const auto& [caminho, nome] : casos) {
        EXPECT_EQ(tn::zip::NomeGuardado(caminho), nome) << caminho;
    }
}

TEST(NomeZip, NamesOutsideAsciiAreUtf8WithTheFlag) {
    // Starts true so that the first call must clear it.
    bool utf8 = true;
    EXPECT_EQ(tn::zip::NomeUtf8("a/b.txt", utf8), "a/b.txt");
    EXPECT_FALSE(utf8);
    EXPECT_EQ(tn::zip::NomeUtf8("relat\xC3\xB3rio.txt", utf8), "relat\xC3\xB3rio.txt");
    EXPECT_TRUE(utf8);
    // Not UTF-8: read as Windows-1252, as names carried over from Windows are.
    EXPECT_EQ(tn::zip::NomeUtf8("relat\xF3rio \x80.txt", utf8),
              "relat\xC3\xB3rio \xE2\x82\xAC.txt");
    EXPECT_TRUE(utf8);
    // A lone lead byte is not valid UTF-8, so it is read as Windows-1252.
    EXPECT_EQ(tn::zip::NomeUtf8("\xC3", utf8), "\xC3\x83");
}

TEST(NomeZip, DosDateTimeLimitedToTheFormat) {
    uint16_t hora = 0, data = 0;
    tn::zip::DataHoraDos(0, hora, data); // 1970 cannot be written: 1980-01-01
    // Years since 1980, month and day: 0, 1 and 1 give 33.
    EXPECT_EQ(data, (0 << 9) | (1 << 5) | 1);
    EXPECT_EQ(hora, 0);
}

} // namespace
