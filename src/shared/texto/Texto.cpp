/*
 * Joins, cuts and splits texts at whole separators. ProximoToken does the scanning; CortarToken,
 * PrimeiroToken and, through CortarToken, DividirTexto all build on it.
 */
#include "shared/texto/Texto.h"

namespace tn {

void AdicionarTexto(QString& texto, const QString& novo, const QString& separador) {
    if (!texto.isEmpty()) {
        texto += separador;
    }
    texto += novo;
}

// An empty separador yields the whole rest. posicao advances by the separator's length even if
// none was found: "b" cut at ";" moves it from 1 to 3, past the end, which CortarToken takes as
// nothing left.
QString ProximoToken(const QString& texto, qsizetype& posicao, const QString& separador) {
    const qsizetype inicio = posicao < 1 ? 0 : posicao - 1;
    QString token;
    const qsizetype p = separador.isEmpty() ? -1 : texto.indexOf(separador, inicio);
    if (p >= 0) {
        token = texto.mid(inicio, p - inicio);
    } else {
        token = inicio < texto.size() ? texto.mid(inicio) : QString();
    }
    posicao += token.size() + separador.size();
    return token;
}

QString CortarToken(QString& texto, const QString& separador) {
    qsizetype posicao = 1;
    const QString token = ProximoToken(texto, posicao, separador);
    texto = posicao - 1 < texto.size() ? texto.mid(posicao - 1) : QString();
    return token;
}

QString PrimeiroToken(const QString& texto, const QString& separador) {
    qsizetype posicao = 1;
    return ProximoToken(texto, posicao, separador);
}

// Ends because each cut shortens texto or empties it. "a;;b" gives "a", "" and "b"; an empty texto
// gives no elements.
TnStringArray DividirTexto(QString texto, const QString& separador) {
    TnStringArray partes;
    while (!texto.isEmpty()) {
        partes.append(CortarToken(texto, separador));
    }
    return partes;
}

QString NomeDoArquivo(const QString& caminho) {
    qsizetype p = caminho.lastIndexOf(QLatin1Char('/'));
    if (p < 0) {
        p = qMax(caminho.lastIndexOf(QLatin1Char('\\')), caminho.lastIndexOf(QLatin1Char(':')));
    }
    return caminho.mid(p + 1);
}

QString Envolver(const QString& prefixo, const QString& texto, const QString& sufixo) {
    return texto.isEmpty() ? QString() : prefixo + texto + sufixo;
}

} // namespace tn
