/*
 * Replays the text into a buffer: escrita is where the next character goes, inicio the start of
 * the current line and fim the end of what was last written on it.
 */
#include "shared/processo/EmuladorConsole.h"

namespace tn {

QString EmularConsole(const QString& saida) {
    QString tela;
    tela.reserve(saida.size() + saida.size() / 16);
    qsizetype escrita = 0;
    qsizetype inicio = 0;
    qsizetype fim = 0;
    const auto escrever = [&tela, &escrita](QChar c) {
        if (escrita < tela.size()) {
            tela[escrita] = c;
        } else {
            tela += c;
        }
        ++escrita;
    };
    for (const QChar c : saida) {
        if (c == QLatin1Char('\r')) {
            escrita = inicio;
        } else if (c == QLatin1Char('\n')) {
            // In "50%\r\n" the CR has moved escrita back to 0; returning to fim, 3, keeps the
            // text.
            escrita = fim;
            escrever(QLatin1Char('\r'));
            escrever(QLatin1Char('\n'));
            inicio = escrita;
            fim = escrita;
        } else {
            escrever(c);
            fim = escrita;
        }
    }
    tela.truncate(escrita);
    return tela;
}

} // namespace tn
