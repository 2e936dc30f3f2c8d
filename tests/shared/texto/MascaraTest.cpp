/*
 * Checks the mask matchers: XLike with its special rules for ">" and a pending star, XLikeLista
 * over a separated list, and CasarCuringa for plain file name patterns. Fixed cases pin the rules
 * down. XLikeLiteral, a slow reference written here, is then compared with XLike on random short
 * inputs. Long masks that would make the reference explode are given to XLike alone.
 */
#include "shared/texto/Mascara.h"

#include <QRandomGenerator>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

using namespace tn;

namespace {

// The resume-point matcher exactly as stored masks were always evaluated:
// 1-based positions, a stack of (mask position, name position) pushed after
// each star literal, resumed newest first. Exponential on hostile masks, so it
// is only run on short inputs.
bool XLikeLiteral(QString nome, QString mascara, bool diferenciarCaixa) {
    if (mascara.isEmpty()) {
        return false;
    }
    // Both sides are folded with the same function, so the loop below can compare single
    // characters for equality.
    if (!diferenciarCaixa) {
        nome = MaiusculasPorCaractere(nome);
        mascara = MaiusculasPorCaractere(mascara);
    }
    struct Retomada {
        qsizetype m;
        qsizetype n;
    };
    std::vector<Retomada> pilha;
    const qsizetype tamNome = nome.size();
    const qsizetype tamMascara = mascara.size();
    qsizetype m = 1;
    qsizetype n = 1;
    // Counts the "?" seen since the last literal. They are not checked against the name at once; n
    // moves on by q at the next literal or at the end of the mask.
    qsizetype q = 0;
    bool estrela = false;
    bool negada = false;
    // Goes back to the newest resume point and drops it. The star is pending again, so the same
    // literal is searched for further right; false means that no alternative is left.
    auto divergir = [&]() {
        if (pilha.empty()) {
            return false;
        }
        m = pilha.back().m;
        n = pilha.back().n;
        pilha.pop_back();
        q = 0;
        estrela = true;
        return true;
    };
    for (;;) {
        if (m > tamMascara) {
            n += q;
            const bool resultado = tamMascara > 0 && (n == tamNome + 1 || estrela);
            if (!resultado && divergir()) {
                continue;
            }
            // Only this exit applies the ">" inversion. With ">abc" the name "abcd" ends here
            // unmatched and gives true, while "abx" fails at the literal c and returns false
            // below.
            return negada ? !resultado : resultado;
        }
        const QChar c = mascara[m - 1];
        if (c == QLatin1Char('*')) {
            estrela = true;
        } else if (c == QLatin1Char('?')) {
            ++q;
        } else if (c == QLatin1Char('>') && m == 1) {
            negada = true;
        } else {
            n += q;
            // Running out of name ends the match at once: no resume point is tried and ">" does
            // not invert the result.
            if (n > tamNome) {
                return false;
            }
            bool casou;
            if (estrela) {
                // A pending star takes the first occurrence of the literal; later ones are reached
                // only through the stack.
                while (n <= tamNome && nome[n - 1] != c) {
                    ++n;
                }
                casou = n <= tamNome;
            } else {
                casou = nome[n - 1] == c;
            }
            if (!casou) {
                if (!divergir()) {
                    return false;
                }
                continue; // at mask position m again, the literal itself
            }
            ++n;
            q = 0;
            if (estrela) {
                // m is the literal itself and n the position after its match, so a resumed search
                // starts one character further on. In "xaxxb" with "*a*b" the "a" is found at 2
                // and {2, 3} is pushed.
                pilha.push_back({m, n});
                estrela = false;
            }
        }
        ++m;
    }
}

QString Aleatorio(QRandomGenerator& g, const char* alfabeto, int maximo) {
    // bounded excludes its upper limit, so the +1 lets the length reach maximo; zero gives an
    // empty string.
    const int tam = static_cast<int>(g.bounded(maximo + 1));
    const int nAlfa = static_cast<int>(qstrlen(alfabeto));
    QString s;
    for (int i = 0; i < tam; ++i) {
        s += QLatin1Char(alfabeto[g.bounded(nAlfa)]);
    }
    return s;
}

} // namespace

TEST(XLike, DocumentedCases) {
    struct Caso {
        const char* nome;
        const char* mascara;
        bool caixa;
        bool esperado;
    };
    const Caso casos[] = {
        {"BASE.FDB", "*.fdb", false, true},
        {"abc", "a?c", true, true},
        {"ac", "a?c", true, false},
        {"abcd", "a?c", true, false},
        {"", "*", true, true},
        {"xaxxb", "*a*b", true, true},
        {"abc", "A?C", false, true},
        {"abc", "A?C", true, false},
        {"qualquer", "", false, false},
        {"", "", false, false},
        {"a", "a*??", true, true},        // a pending "*" accepts overrun "?"s
        {"abcd", ">abc", true, true},     // false at the end, inverted
        {"abx", ">abc", true, false},     // failed at a literal: never inverted
        {"a.tmp", ">*.tmp", true, false}, // star masks cannot become true by negation
        {"a.txt", ">*.tmp", true, false},
        {"x>y", "x>y", true, true}, // ">" elsewhere is an ordinary character
        {"ação.FDB", "AÇÃO.fdb", false, true},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(XLike(QString::fromUtf8(c.nome), QString::fromUtf8(c.mascara), c.caixa),
                  c.esperado)
            << c.nome << " ~ " << c.mascara;
    }
}

TEST(XLike, AgreesWithTheResumePointMatcher) {
    // The fixed seed repeats the same inputs in each run, so a failure can be reproduced.
    QRandomGenerator g(20240611);
    const char* alfabetosMascara[] = {"ab*?", "ab*?>", "abc*", "a*?>A"};
    for (int i = 0; i < 300000; ++i) {
        const QString mascara = Aleatorio(g, alfabetosMascara[i % 4], 9);
        const QString nome = Aleatorio(g, "abA>", 10);
        // Dividing by 4 first gives each mask alphabet both case modes; with i % 2 an alphabet
        // would always meet the same one.
        const bool caixa = (i / 4) % 2 == 0;
        ASSERT_EQ(XLike(nome, mascara, caixa), XLikeLiteral(nome, mascara, caixa))
            << "name '" << nome.toStdString() << "' mask '" << mascara.toStdString() << "' case "
            << caixa;
    }
}

TEST(XLike, HostileMasksFinish) {
    // Depth-first resumption would try on the order of C(400, 40) placements.
    QString mascara;
    for (int i = 0; i < 40; ++i) {
        mascara += QStringLiteral("*a");
    }
    mascara += QStringLiteral("*b");
    const QString nome(400, QLatin1Char('a'));
    EXPECT_FALSE(XLike(nome, mascara, true));
    EXPECT_TRUE(XLike(nome + QLatin1Char('b'), mascara, true));
    // A run of 2000 stars means the same as one star, and must not multiply the work over 20000
    // characters.
    const QString estrelas = QString(2000, QLatin1Char('*')) + QStringLiteral("?b");
    EXPECT_FALSE(XLike(QString(20000, QLatin1Char('a')), estrelas, false));
}

TEST(XLikeLista, PiecesAreTrimmedAndTriedInOrder) {
    struct Caso {
        const char* nome;
        const char* lista;
        bool esperado;
    };
    // Trimming also removes control characters such as the tab and \x01. An empty piece matches
    // nothing, so ";;" is false and the end of "*.a;" adds no match.
    const Caso casos[] = {
        {"a.dcu", " *.pas ; *.dcu ", true},
        {"a.pas", " *.pas ; *.dcu ", true},
        {"a.txt", " *.pas ; *.dcu ", false},
        {"a.txt", "", false},
        {"a.txt", ";;", false},
        {"a.txt", "\t*.TXT\x01", true},
        {"", " ; *", true},
        {"x", "*.a;", false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(XLikeLista(QString::fromUtf8(c.nome), QString::fromUtf8(c.lista),
                             QLatin1Char(';'), false),
                  c.esperado)
            << c.nome << " ~ " << c.lista;
    }
}

TEST(CasarCuringa, FileNamePatterns) {
    struct Caso {
        const char* nome;
        const char* padrao;
        bool esperado;
    };
    const Caso casos[] = {
        {"base.fdb", "*.fdb", true},
        {"base.fdb", "base.???", true},
        {"base.fdb", "*.fd", false},
        {"base.fdb", "b*s*b", true},
        {">x", ">x", true},
        {"x", ">x", false},
        {"", "*", true},
        {"", "?", false},
        {"abc", "a*??", true},
        {"a", "a*??", false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(CasarCuringa(QString::fromUtf8(c.nome), QString::fromUtf8(c.padrao), true),
                  c.esperado)
            << c.nome << " ~ " << c.padrao;
    }
}
