/*
 * Checks the helpers that join, cut and split text. CortarToken and ProximoToken keep their
 * progress in the caller's variable, the first by shortening the text and the second by moving a
 * position, so the order of calls matters in those tests.
 */
#include "shared/texto/Texto.h"

#include <gtest/gtest.h>

using namespace tn;

TEST(AdicionarTexto, JoinsWithSeparatorOnlyAfterText) {
    struct Caso {
        const char* texto;
        const char* novo;
        const char* esperado;
    };
    // The separator depends on the existing text alone: adding an empty text to "a" still appends
    // the line end.
    const Caso casos[] = {
        {"", "x", "x"},
        {"a", "b", "a\r\nb"},
        {"a", "", "a\r\n"},
        {"", "", ""},
    };
    for (const auto& c : casos) {
        QString t = QString::fromUtf8(c.texto);
        AdicionarTexto(t, QString::fromUtf8(c.novo), QStringLiteral("\r\n"));
        EXPECT_EQ(t, QString::fromUtf8(c.esperado)) << c.texto << " + " << c.novo;
    }
}

TEST(Tokens, CortarTokenLeavesTheRest) {
    QString t = QStringLiteral("servidor:2121");
    EXPECT_EQ(CortarToken(t, QStringLiteral(":")), QStringLiteral("servidor"));
    EXPECT_EQ(t, QStringLiteral("2121"));
    // Without a separator the whole text is the token and nothing is left, so repeated cuts come
    // to an end.
    QString s = QStringLiteral("host");
    EXPECT_EQ(CortarToken(s, QStringLiteral(":")), QStringLiteral("host"));
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(PrimeiroToken(QStringLiteral("a;b;c"), QStringLiteral(";")), QStringLiteral("a"));
    EXPECT_EQ(PrimeiroToken(QStringLiteral("abc"), QStringLiteral(";")), QStringLiteral("abc"));
}

TEST(Tokens, ProximoTokenMayMovePastTheEnd) {
    // Positions count from 1. "ab" takes 1 and 2 and the separator 3 and 4, so the next token
    // starts at 5. "cd" ends at 6, and the separator's length is added although none follows,
    // which gives 9.
    qsizetype pos = 1;
    const QString t = QStringLiteral("ab::cd");
    EXPECT_EQ(ProximoToken(t, pos, QStringLiteral("::")), QStringLiteral("ab"));
    EXPECT_EQ(pos, 5);
    EXPECT_EQ(ProximoToken(t, pos, QStringLiteral("::")), QStringLiteral("cd"));
    EXPECT_EQ(pos, 9);
    EXPECT_EQ(ProximoToken(t, pos, QStringLiteral("::")), QString());
}

TEST(DividirTexto, EmptyElementsAndTrailingSeparator) {
    struct Caso {
        const char* texto;
        QStringList esperado;
    };
    // Empty elements are kept at the start and in the middle, but a final separator opens no new
    // one: "a;" gives one element.
    const Caso casos[] = {
        {"", {}},      {"a;;b", {"a", "", "b"}}, {";a", {"", "a"}},
        {"a;", {"a"}}, {"a;b;", {"a", "b"}},     {"2.5.9.27139", {"2.5.9.27139"}},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(DividirTexto(QString::fromUtf8(c.texto), QStringLiteral(";")), c.esperado)
            << c.texto;
    }
}

TEST(NomeDoArquivo, CutsAtTheLastDelimiterOfItsSet) {
    struct Caso {
        const char* caminho;
        const char* esperado;
    };
    // Without a "/", both "\" and ":" cut. A path ending in its delimiter gives an empty name.
    const Caso casos[] = {
        {"servidor:/dados/base.fdb", "base.fdb"},
        {"/dados/base.fdb", "base.fdb"},
        {"C:\\Dados\\base.fdb", "base.fdb"},
        {"servidor:base.fdb", "base.fdb"},
        {"a\\b/c:d", "c:d"}, // a "/" decides the set: "\" and ":" are then plain
        {"base.fdb", "base.fdb"},
        {"/dados/", ""},
        {"", ""},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(NomeDoArquivo(QString::fromUtf8(c.caminho)), QString::fromUtf8(c.esperado))
            << c.caminho;
    }
}

TEST(Envolver, OnlyAroundANonEmptyText) {
    EXPECT_EQ(Envolver(QStringLiteral("/"), QStringLiteral("3050"), QString()),
              QStringLiteral("/3050"));
    // An empty middle drops the prefix and suffix too, so no stray ":" is left when a part is
    // absent.
    EXPECT_EQ(Envolver(QStringLiteral("/"), QString(), QStringLiteral(":")), QString());
    EXPECT_EQ(Envolver(QString(), QStringLiteral("srv/3050"), QStringLiteral(":")),
              QStringLiteral("srv/3050:"));
}
