/*
 * Turns the text a user typed into a list of checked addresses, and an address or any header text
 * into the bytes a mail header can carry. LerEnderecos splits the text, separates name from
 * address and throws at the first bad element, so a list comes back whole or not at all.
 * ParaCabecalho later writes one entry, leaning on that check: it converts the address with
 * toLatin1 and tests nothing itself.
 */
#include "tornivo/core/entrega/TnEnderecoEmail.h"

#include "tornivo/core/entrega/TnCurl.h"

#include <QRegularExpression>

namespace tn::tornivo {

namespace {

// Printable ASCII, 32 to 126. A tab or another control character counts as outside it, so such a
// text gets encoded rather than written raw.
bool SoAscii(const QString& texto) {
    for (const QChar c : texto) {
        if (c.unicode() > 126 || c.unicode() < 32) {
            return false;
        }
    }
    return true;
}

// What may stand in an SMTP path: printable ASCII without blanks, brackets,
// quotes or separators, one "@" with text on both sides. The SMTP command
// is built from it as it stands.
bool EnderecoValido(const QString& endereco) {
    static const QString proibidos = QStringLiteral("<>\"(),;:\\[]");
    for (const QChar c : endereco) {
        if (c.unicode() <= 32 || c.unicode() >= 127 || proibidos.contains(c)) {
            return false;
        }
    }
    const qsizetype arroba = endereco.indexOf(QLatin1Char('@'));
    // With no "@" indexOf gives -1 and fails the first test. "a@b" passes (1 > 0, 1 == 1, 1 < 2),
    // while "a@" fails the last test (1 < 1).
    return arroba > 0 && arroba == endereco.lastIndexOf(QLatin1Char('@')) &&
           arroba < endereco.size() - 1;
}

} // namespace

QByteArray CodificarCabecalho(const QString& texto) {
    QString limpo = texto;
    limpo.replace(QLatin1Char('\r'), QLatin1Char(' '));
    limpo.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (SoAscii(limpo)) {
        return limpo.toLatin1();
    }
    // Encoded words are limited to 75 characters; cut the UTF-8 text at
    // character boundaries into chunks that fit.
    QByteArray resultado;
    QByteArray pedaco;
    auto fechar = [&] {
        if (pedaco.isEmpty()) {
            return;
        }
        if (!resultado.isEmpty()) {
            resultado += "\r\n ";
        }
        resultado += "=?UTF-8?B?" + pedaco.toBase64() + "?=";
        pedaco.clear();
    };
    for (qsizetype i = 0; i < limpo.size(); ++i) {
        // A surrogate pair is taken as one character: converted half by half it would not give
        // valid UTF-8.
        qsizetype n = limpo.at(i).isHighSurrogate() && i + 1 < limpo.size() ? 2 : 1;
        const QByteArray c = limpo.mid(i, n).toUtf8();
        // 45 bytes become 60 base64 characters, and with the 12 of "=?UTF-8?B?" and "?=" the word
        // has 72, under the limit of 75.
        if (pedaco.size() + c.size() > 45) {
            fechar();
        }
        pedaco += c;
        i += n - 1;
    }
    fechar();
    return resultado;
}

QByteArray TnEnderecoEmail::ParaCabecalho() const {
    if (Nome.isEmpty()) {
        return Endereco.toLatin1();
    }
    QByteArray nome = CodificarCabecalho(Nome);
    if (SoAscii(Nome)) {
        QString citado = Nome;
        // Backslashes go first; after the quotes, this step would double the ones just added. A
        // "B" becomes "A \"B\"".
        citado.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        citado.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        nome = '"' + citado.toLatin1() + '"';
    }
    return nome + " <" + Endereco.toLatin1() + '>';
}

QList<TnEnderecoEmail> LerEnderecos(const QString& texto) {
    QList<TnEnderecoEmail> lista;
    static const QRegularExpression separadores(QStringLiteral("[;,]"));
    for (QString elemento : texto.split(separadores)) {
        elemento = elemento.trimmed();
        if (elemento.isEmpty()) {
            continue;
        }
        TnEnderecoEmail e;
        const qsizetype abre = elemento.lastIndexOf(QLatin1Char('<'));
        if (abre >= 0 && elemento.endsWith(QLatin1Char('>'))) {
            // In "Fulano <a@b>" abre is 7 and the size 12, so 3 characters from position 8 are the
            // address and the 7 before the bracket, trimmed, are the name.
            e.Endereco = elemento.mid(abre + 1, elemento.size() - abre - 2).trimmed();
            e.Nome = elemento.left(abre).trimmed();
            if (e.Nome.size() >= 2 && e.Nome.startsWith(QLatin1Char('"')) &&
                e.Nome.endsWith(QLatin1Char('"'))) {
                e.Nome = e.Nome.mid(1, e.Nome.size() - 2);
            }
        } else {
            e.Endereco = elemento;
        }
        if (!EnderecoValido(e.Endereco) || e.Nome.contains(QLatin1Char('\r')) ||
            e.Nome.contains(QLatin1Char('\n'))) {
            throw TnErroCurl(QStringLiteral("Endereço de email inválido: %1").arg(elemento),
                             CURLE_URL_MALFORMAT);
        }
        lista.append(e);
    }
    return lista;
}

} // namespace tn::tornivo
