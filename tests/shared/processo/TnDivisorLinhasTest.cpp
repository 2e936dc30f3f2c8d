/*
 * Checks the steps that turn a tool's raw output into text: bytes into characters, characters into
 * lines, and a text with carriage returns into what a console would show. The splitter and the
 * decoder keep state between calls, so pieces go to one object in order and Finalizar then hands
 * over what is still held. The console emulation is a plain function on the whole text. Tables of
 * named cases drive the splitter and console rules.
 */
#include "shared/processo/TnDivisorLinhas.h"

#include "shared/processo/EmuladorConsole.h"
#include "shared/processo/TnDecodificadorSaida.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace tn;

namespace {

struct CasoDivisor {
    // gtest appends this to the test's name, so it must be unique in its table and hold only
    // letters, digits or underscores.
    const char* nome;
    std::vector<QString> pedacos;
    QStringList linhas;
};

QStringList Dividir(const std::vector<QString>& pedacos) {
    QStringList linhas;
    TnDivisorLinhas d;
    const auto entregar = [&linhas](const QString& l) { linhas << l; };
    for (const QString& p : pedacos) {
        d.Adicionar(p, entregar);
    }
    d.Finalizar(entregar);
    return linhas;
}

class LineSplitterRules : public ::testing::TestWithParam<CasoDivisor> {};

TEST_P(LineSplitterRules, DeliversTheLinesOfTheRule) {
    EXPECT_EQ(Dividir(GetParam().pedacos), GetParam().linhas);
}

// CR, LF, CR LF and a run of backspaces each end a line. A CR at the end of a chunk waits for what
// follows: "a\r" then "\nb" gives a and b with no empty line between. A backspace run cut by a
// chunk border counts twice, which is where the empty line before "  9%" comes from.
INSTANTIATE_TEST_SUITE_P(
    Rules, LineSplitterRules,
    ::testing::Values(CasoDivisor{"NoLineEnd", {"abc"}, {"abc"}},
                      CasoDivisor{"LoneCrEndsALine", {"a\r\r\nb\n"}, {"a", "", "b"}},
                      CasoDivisor{"CrLf", {"a\r\nb\r\n"}, {"a", "b"}},
                      CasoDivisor{"CrNotRightBeforeLf", {"x\ry\n"}, {"x", "y"}},
                      CasoDivisor{"ProgressWithCr", {"50%\r60%\r"}, {"50%", "60%"}},
                      CasoDivisor{"ProgressWithBackspaces",
                                  {"  0%\b\b\b\b    \b\b\b\b + a\n  5%\b\b", "\b\b  9%\b"},
                                  {"  0%", "    ", " + a", "  5%", "", "  9%"}},
                      CasoDivisor{"CrAtTheEndWaitsForTheLf", {"a\r", "\nb"}, {"a", "b"}},
                      CasoDivisor{"CrAtTheEndWithoutLfAfter", {"a\r", "b\n"}, {"a", "b"}},
                      CasoDivisor{"EmptyLines", {"\n\n"}, {"", ""}},
                      CasoDivisor{"FinalCrBecomesAnEmptyLine", {"a\n\r"}, {"a", ""}},
                      CasoDivisor{"CrAfterTheLf", {"a\n\rb\n"}, {"a", "", "b"}},
                      CasoDivisor{"MixInOneChunk", {"a\rb\r\nc"}, {"a", "b", "c"}},
                      CasoDivisor{
                          "LineInSeveralChunks", {"ab", "c", "d\nef", "\n"}, {"abcd", "ef"}},
                      CasoDivisor{"LfAloneInAChunk", {"abc", "\n", "\n"}, {"abc", ""}},
                      CasoDivisor{"Nothing", {}, {}}, CasoDivisor{"EmptyChunk", {""}, {}}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(DivisorLinhas, ManyLinesInOneChunkAreAllDelivered) {
    QString grande;
    QStringList esperadas;
    for (int i = 0; i < 20000; ++i) {
        // 0, 3, 6 and so on end in CR LF, the others in LF alone.
        grande += QString::number(i) + (i % 3 == 0 ? QStringLiteral("\r\n") : QStringLiteral("\n"));
        esperadas << QString::number(i);
    }
    EXPECT_EQ(Dividir({grande}), esperadas);
}

TEST(DecodificadorSaida, CharacterCutBetweenReadsIsNotBroken) {
    const QByteArray bytes = QStringLiteral("ação €😀 fim").toUtf8();
    // The text is 18 bytes long, so 19 cuts are tried, from an empty first part to an empty second
    // one, some of them inside the two-, three- and four-byte characters. Each cut gets a new
    // decoder so that no held bytes carry over.
    for (qsizetype corte = 0; corte <= bytes.size(); ++corte) {
        TnDecodificadorSaida d;
        QString texto = d.Decodificar(bytes.left(corte));
        texto += d.Decodificar(bytes.mid(corte));
        texto += d.Finalizar();
        EXPECT_EQ(texto, QStringLiteral("ação €😀 fim")) << "corte " << corte;
    }
    // One byte at a time, the hardest split.
    TnDecodificadorSaida d;
    QString texto;
    for (char b : bytes) {
        texto += d.Decodificar(QByteArray(1, b));
    }
    EXPECT_EQ(texto + d.Finalizar(), QStringLiteral("ação €😀 fim"));
}

// 0xF3 would open a four-byte UTF-8 sequence, but "r" cannot continue it, so that byte alone
// becomes ó. 0x80 is the euro in Windows-1252 and a control code in Latin-1, which tells the two
// apart.
TEST(DecodificadorSaida, BytesThatAreNotUtf8AreReadAsWindows1252) {
    // "Relatório" as a Windows tool writes it, then the euro sign and an
    // overlong encoding of "/" that must not pass as a slash.
    EXPECT_EQ(DecodificarSaida(QByteArray("Relat\xf3rio \x80 \xc0\xaf")),
              QStringLiteral("Relatório € À¯"));
    // A sequence cut at the very end is read byte by byte.
    TnDecodificadorSaida d;
    // 0xC3 may be the first half of a character, so it is held back until Finalizar shows that
    // nothing follows.
    EXPECT_EQ(d.Decodificar(QByteArray("ok\xc3")), QStringLiteral("ok"));
    EXPECT_EQ(d.Finalizar(), QStringLiteral("Ã"));
}

struct CasoConsole {
    const char* nome;
    QString saida;
    QString tela;
};

class ConsoleEmulation : public ::testing::TestWithParam<CasoConsole> {};

TEST_P(ConsoleEmulation, ShowsWhatTheConsoleWouldShow) {
    EXPECT_EQ(EmularConsole(GetParam().saida), GetParam().tela);
}

// A CR followed by other text drops the whole line, so "abcdef\rx" leaves x and not xbcdef. CRs
// straight before an LF keep it: "a\r\r\n" gives a and one line end. A CR that ends the text
// empties the last line.
INSTANTIATE_TEST_SUITE_P(
    Rules, ConsoleEmulation,
    ::testing::Values(CasoConsole{"CrRewritesTheLine", "abc\rxy\r\n", "xy\r\n"},
                      CasoConsole{"LfBecomesCrLf", "a\nb", "a\r\nb"},
                      CasoConsole{"LastLineWithCrVanishes", "abc\r", ""},
                      CasoConsole{"CrLfKeepsTheLine", "um\r\ndois\r\n", "um\r\ndois\r\n"},
                      CasoConsole{"ShorterRewriteErasesTheRest", "abcdef\rx\ny", "x\r\ny"},
                      CasoConsole{"ProgressOnTheSecondLine", "ok\n10%\r20%\r30%\nfim",
                                  "ok\r\n30%\r\nfim"},
                      CasoConsole{"PartialRewriteAfterLines", "abcdef\rx\nyz\rq\n", "x\r\nq\r\n"},
                      CasoConsole{"DoubleCrBeforeTheLf", "a\r\r\n", "a\r\n"},
                      CasoConsole{"OnlyLf", "\n\n", "\r\n\r\n"}, CasoConsole{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.nome); });

} // namespace
