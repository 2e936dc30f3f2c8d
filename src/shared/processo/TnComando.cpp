/*
 * Builds the text of a command for showing: exibicao if given, else programa and argumentos,
 * quoted where needed. Masking comes last, so both sources pass through it.
 */
#include "shared/processo/TnComando.h"

#include <algorithm>

namespace tn {

QString MascaraSenha() {
    return QStringLiteral("******");
}

QString ArgumentoExibido(const QString& argumento) {
    if (!argumento.isEmpty() && !argumento.contains(QLatin1Char(' ')) &&
        !argumento.contains(QLatin1Char('\t')) && !argumento.contains(QLatin1Char('"'))) {
        return argumento;
    }
    QString t = argumento;
    // The argument say "hi" is shown as "say \"hi\"".
    t.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QString TnComando::TextoExibicao() const {
    QString texto = exibicao;
    if (texto.isEmpty()) {
        texto = ArgumentoExibido(programa);
        for (const QString& a : argumentos) {
            texto += QLatin1Char(' ') + ArgumentoExibido(a);
        }
    }
    // Longest first, so a secret that contains another is masked whole.
    QStringList ordem = segredos;
    // With the secrets abc and abcdef, masking abc first would leave ******def on show.
    std::sort(ordem.begin(), ordem.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& s : ordem) {
        // Replacing an empty text would insert the mask between all the characters.
        if (!s.isEmpty()) {
            texto.replace(s, MascaraSenha());
        }
    }
    return texto;
}

} // namespace tn
