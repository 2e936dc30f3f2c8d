#include "shared/processo/TnDivisorLinhas.h"

#include "shared/processo/TnDecodificadorSaida.h"
#include "shared/processo/EmuladorConsole.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace tn;

namespace {

struct CasoDivisor {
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

class DivisorLinhasCasos : public ::testing::TestWithParam<CasoDivisor> {};

TEST_P(DivisorLinhasCasos, EntregaAsLinhasDaRegra) {
    EXPECT_EQ(Dividir(GetParam().pedacos), GetParam().linhas);
}

INSTANTIATE_TEST_SUITE_P(
    Regras, DivisorLinhasCasos,
    ::testing::Values(CasoDivisor{"SemFimDeLinha", {"abc"}, {"abc"}},
                      CasoDivisor{"CrIsoladoTerminaLinha", {"a\r\r\nb\n"}, {"a", "", "b"}},
                      CasoDivisor{"CrLf", {"a\r\nb\r\n"}, {"a", "b"}},
                      CasoDivisor{"CrAntesDoLfNaoColado", {"x\ry\n"}, {"x", "y"}},
                      CasoDivisor{"ProgressoComCr", {"50%\r60%\r"}, {"50%", "60%"}},
                      CasoDivisor{"CrNoFimEsperaOLf", {"a\r", "\nb"}, {"a", "b"}},
                      CasoDivisor{"CrNoFimSemLfDepois", {"a\r", "b\n"}, {"a", "b"}},
                      CasoDivisor{"LinhasVazias", {"\n\n"}, {"", ""}},
                      CasoDivisor{"CrFinalViraLinhaVazia", {"a\n\r"}, {"a", ""}},
                      CasoDivisor{"CrDepoisDoLf", {"a\n\rb\n"}, {"a", "", "b"}},
                      CasoDivisor{"MisturaNumPedaco", {"a\rb\r\nc"}, {"a", "b", "c"}},
                      CasoDivisor{
                          "LinhaEmVariosPedacos", {"ab", "c", "d\nef", "\n"}, {"abcd", "ef"}},
                      CasoDivisor{"LfSozinhoEmPedaco", {"abc", "\n", "\n"}, {"abc", ""}},
                      CasoDivisor{"Nada", {}, {}}, CasoDivisor{"PedacoVazio", {""}, {}}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(DivisorLinhas, MuitasLinhasNumPedacoSaoTodasEntregues) {
    QString grande;
    QStringList esperadas;
    for (int i = 0; i < 20000; ++i) {
        grande += QString::number(i) + (i % 3 == 0 ? QStringLiteral("\r\n") : QStringLiteral("\n"));
        esperadas << QString::number(i);
    }
    EXPECT_EQ(Dividir({grande}), esperadas);
}

TEST(DecodificadorSaida, CaractereCortadoEntreLeiturasNaoSeQuebra) {
    const QByteArray bytes = QStringLiteral("ação €😀 fim").toUtf8();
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

TEST(DecodificadorSaida, BytesQueNaoSaoUtf8SaoLidosComoWindows1252) {
    // "Relatório" as a Windows tool writes it, then the euro sign and an
    // overlong encoding of "/" that must not pass as a slash.
    EXPECT_EQ(DecodificarSaida(QByteArray("Relat\xf3rio \x80 \xc0\xaf")),
              QStringLiteral("Relatório € À¯"));
    // A sequence cut at the very end is read byte by byte.
    TnDecodificadorSaida d;
    EXPECT_EQ(d.Decodificar(QByteArray("ok\xc3")), QStringLiteral("ok"));
    EXPECT_EQ(d.Finalizar(), QStringLiteral("Ã"));
}

struct CasoConsole {
    const char* nome;
    QString saida;
    QString tela;
};

class EmuladorConsoleCasos : public ::testing::TestWithParam<CasoConsole> {};

TEST_P(EmuladorConsoleCasos, MostraOQueOConsoleMostraria) {
    EXPECT_EQ(EmularConsole(GetParam().saida), GetParam().tela);
}

INSTANTIATE_TEST_SUITE_P(
    Regras, EmuladorConsoleCasos,
    ::testing::Values(
        CasoConsole{"CrReescreveALinha", "abc\rxy\r\n", "xy\r\n"},
        CasoConsole{"LfViraCrLf", "a\nb", "a\r\nb"},
        CasoConsole{"UltimaLinhaComCrSome", "abc\r", ""},
        CasoConsole{"CrLfMantemALinha", "um\r\ndois\r\n", "um\r\ndois\r\n"},
        CasoConsole{"ReescritaMaisCurtaApagaOResto", "abcdef\rx\ny", "x\r\ny"},
        CasoConsole{"ProgressoNaSegundaLinha", "ok\n10%\r20%\r30%\nfim", "ok\r\n30%\r\nfim"},
        CasoConsole{"ReescritaParcialDepoisDeLinhas", "abcdef\rx\nyz\rq\n", "x\r\nq\r\n"},
        CasoConsole{"CrDuploAntesDoLf", "a\r\r\n", "a\r\n"},
        CasoConsole{"SoLf", "\n\n", "\r\n\r\n"}, CasoConsole{"Vazio", "", ""}),
    [](const auto& info) { return std::string(info.param.nome); });

} // namespace
