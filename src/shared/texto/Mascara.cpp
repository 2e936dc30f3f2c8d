#include "shared/texto/Mascara.h"

#include <QVarLengthArray>

#include <cstdint>

namespace tn {

// The matcher that stored masks were written against walks the mask once and,
// after each "*", remembers where the search for the next literal may resume;
// on a mismatch it resumes the newest such point. That is a depth-first search
// and takes exponential time on masks like "*a*a*a*a*b". Its results have
// quirks a plain glob would not reproduce: the walk stops at once (false) when
// "?"s push the name position past the end before a literal; a pending "*" at
// the end of the mask accepts even when "?"s overran the name; a negated mask
// inverts only results reached at the end of the mask.
//
// Here the same search is evaluated by dynamic programming. Call the literal
// that follows a run of "*" (and "?") a star literal k. What the old search
// does from "search star literal k from name position n" does not depend on
// how it got there, so its outcome S[k][n] is computed once, from the last
// star literal backwards. Each outcome is one of: the search answered (true
// reached at the end of the mask, or the walk ran out of name: both end the
// whole search), or it failed back to the previous resume point, remembering
// whether through a mismatch or through a false end of mask (only the latter
// is inverted by a negation, and only when no resume point is left).

namespace {

enum class Saida : std::uint8_t {
    Verdadeiro, // reached the end of the mask with a true result
    Esgotado,   // "?"s or a resume point moved past the end of the name
    Divergiu,   // a literal did not match: back to the previous resume point
    FimFalso,   // false at the end of the mask: back to the previous resume point
};

bool Terminal(Saida s) {
    return s == Saida::Verdadeiro || s == Saida::Esgotado;
}

class TnCasador {
    using Linha = QVarLengthArray<Saida, 256>;

public:
    TnCasador(QStringView nome, QStringView mascara, qsizetype inicio)
        : FNome(nome), FMascara(mascara), FInicio(inicio) {}

    Saida Avaliar() {
        bool estrela = false;
        for (qsizetype i = FInicio; i < FMascara.size(); ++i) {
            const QChar c = FMascara[i];
            if (c == QLatin1Char('*')) {
                estrela = true;
            } else if (c != QLatin1Char('?') && estrela) {
                FLiterais.push_back(i);
                estrela = false;
            }
        }
        const qsizetype l = FNome.size();
        if (!FLiterais.empty() && l > 0) {
            FLinhas[0].resize(l);
            FLinhas[1].resize(l);
            // Rows from the last star literal back to the first; each needs
            // only the row of the star literal after it.
            for (qsizetype k = FLiterais.size(); k-- > 0;) {
                Linha& atual = FLinhas[k % 2];
                const Linha& proxima = FLinhas[(k + 1) % 2];
                const QChar c = FMascara[FLiterais[k]];
                const qsizetype depois = FLiterais[k] + 1;
                Saida seguinte = Saida::Divergiu;
                for (qsizetype n = l - 1; n >= 0; --n) {
                    Saida s;
                    if (FNome[n] == c) {
                        s = Caminhar(depois, n + 1, proxima);
                        if (!Terminal(s)) {
                            // Resuming one past this match: at the end of the
                            // name that is a walk past its end.
                            s = n == l - 1 ? Saida::Esgotado : seguinte;
                        }
                    } else {
                        s = n == l - 1 ? Saida::Divergiu : seguinte;
                    }
                    atual[n] = s;
                    seguinte = s;
                }
            }
        }
        return Caminhar(FInicio, 0, FLinhas[0]);
    }

private:
    // The deterministic walk from mask position m and name position n with no
    // "*" pending, up to the end of the mask or to the next star literal,
    // whose outcomes for every name position are already in linha.
    Saida Caminhar(qsizetype m, qsizetype n, const Linha& linha) const {
        const qsizetype l = FNome.size();
        qsizetype q = 0;
        bool estrela = false;
        for (; m < FMascara.size(); ++m) {
            const QChar c = FMascara[m];
            if (c == QLatin1Char('*')) {
                estrela = true;
            } else if (c == QLatin1Char('?')) {
                ++q;
            } else {
                n += q;
                q = 0;
                if (n >= l) {
                    return Saida::Esgotado;
                }
                if (estrela) {
                    return linha[n];
                }
                if (FNome[n] != c) {
                    return Saida::Divergiu;
                }
                ++n;
            }
        }
        n += q;
        return (n == l || estrela) ? Saida::Verdadeiro : Saida::FimFalso;
    }

    QStringView FNome;
    QStringView FMascara;
    qsizetype FInicio;
    // Sized for ordinary masks and names, so those need no heap at all.
    QVarLengthArray<qsizetype, 16> FLiterais;
    Linha FLinhas[2];
};

bool XLikeView(QStringView nome, QStringView mascara) {
    if (mascara.isEmpty()) {
        return false;
    }
    const bool negada = mascara.front() == QLatin1Char('>');
    TnCasador casador(nome, mascara, negada ? 1 : 0);
    switch (casador.Avaliar()) {
    case Saida::Verdadeiro:
        return !negada;
    case Saida::FimFalso:
        return negada;
    case Saida::Esgotado:
    case Saida::Divergiu:
        break;
    }
    return false;
}

} // namespace

QString MaiusculasPorCaractere(const QString& texto) {
    QString r;
    r.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c.isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate()) {
            r += QChar::fromUcs4(QChar::toUpper(QChar::surrogateToUcs4(c, texto[i + 1])));
            ++i;
        } else {
            r += QChar::fromUcs4(QChar::toUpper(static_cast<char32_t>(c.unicode())));
        }
    }
    return r;
}

QString AparaControles(const QString& texto) {
    qsizetype a = 0;
    qsizetype b = texto.size();
    while (a < b && texto[a].unicode() <= 0x20) {
        ++a;
    }
    while (b > a && texto[b - 1].unicode() <= 0x20) {
        --b;
    }
    return texto.mid(a, b - a);
}

bool XLike(const QString& nome, const QString& mascara, bool diferenciarCaixa) {
    if (mascara.isEmpty()) {
        return false;
    }
    if (diferenciarCaixa) {
        return XLikeView(nome, mascara);
    }
    return XLikeView(MaiusculasPorCaractere(nome), MaiusculasPorCaractere(mascara));
}

bool XLikeLista(const QString& nome, const QString& lista, QChar separador, bool diferenciarCaixa) {
    if (lista.isEmpty()) {
        return false;
    }
    const QString alvo = diferenciarCaixa ? nome : MaiusculasPorCaractere(nome);
    const QString mascaras = diferenciarCaixa ? lista : MaiusculasPorCaractere(lista);
    qsizetype inicio = 0;
    bool casou = false;
    do {
        const qsizetype p = mascaras.indexOf(separador, inicio);
        const qsizetype fim = p < 0 ? mascaras.size() : p;
        const QString peca = AparaControles(mascaras.mid(inicio, fim - inicio));
        casou = XLikeView(alvo, peca);
        inicio = p < 0 ? mascaras.size() : p + 1;
    } while (!casou && inicio < mascaras.size());
    return casou;
}

bool CasarCuringa(const QString& nome, const QString& padrao, bool diferenciarCaixa) {
    const QString s = diferenciarCaixa ? nome : MaiusculasPorCaractere(nome);
    const QString p = diferenciarCaixa ? padrao : MaiusculasPorCaractere(padrao);
    // Greedy glob: only the latest "*" ever needs to absorb more of the name.
    qsizetype i = 0;
    qsizetype j = 0;
    qsizetype estrela = -1;
    qsizetype retomada = 0;
    while (i < s.size()) {
        if (j < p.size() &&
            (p[j] == QLatin1Char('?') || (p[j] != QLatin1Char('*') && p[j] == s[i]))) {
            ++i;
            ++j;
        } else if (j < p.size() && p[j] == QLatin1Char('*')) {
            estrela = j++;
            retomada = i;
        } else if (estrela >= 0) {
            j = estrela + 1;
            i = ++retomada;
        } else {
            return false;
        }
    }
    while (j < p.size() && p[j] == QLatin1Char('*')) {
        ++j;
    }
    return j == p.size();
}

} // namespace tn
