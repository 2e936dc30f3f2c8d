/*
 * Builds the command-line text and the log path of a scheduled job from its settings file path,
 * and splits such a text back into arguments. CitarParametro and DividirParametros are a pair:
 * what the first quotes, the second must return unchanged, so a change to the backslash rules in
 * one needs the same change in the other.
 */
#include "tornivo/core/inicio/ParametrosTarefa.h"

#include <QFileInfo>

namespace tn::tornivo {

QString NomeTarefa(const QString& arquivoConfiguracao) {
    // Only the last extension goes: /b/loja.sul.tnv gives "loja.sul".
    return QFileInfo(arquivoConfiguracao).completeBaseName();
}

QString ParametrosTarefa(const QString& arquivoConfiguracao, bool restore) {
    // Cron starts the program in its own folder, so a relative name would
    // point somewhere else at night.
    QString r = CitarParametro(QFileInfo(arquivoConfiguracao).absoluteFilePath()) +
                QStringLiteral(" /auto");
    if (restore) {
        r += QStringLiteral(" /restore");
    }
    return r;
}

QString ArquivoLogTarefa(const QString& arquivoConfiguracao) {
    const QFileInfo info(arquivoConfiguracao);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
           QStringLiteral(".log");
}

// Quotes are written around every argument, so an empty one becomes "" and is not lost when the
// text is split. Backslashes are counted first and written once the next character shows whether
// they need doubling.
QString CitarParametro(const QString& argumento) {
    QString r = QStringLiteral("\"");
    int barras = 0;
    for (const QChar c : argumento) {
        if (c == QLatin1Char('\\')) {
            ++barras;
            continue;
        }
        if (c == QLatin1Char('"')) {
            // Doubles the pending backslashes and adds one for the quote itself: one backslash
            // before a quote becomes three, which DividirParametros reads as one backslash and a
            // literal quote.
            r += QString(barras * 2 + 1, QLatin1Char('\\'));
        } else {
            r += QString(barras, QLatin1Char('\\'));
        }
        barras = 0;
        r += c;
    }
    // Backslashes before the closing quote would escape it.
    r += QString(barras * 2, QLatin1Char('\\'));
    r += QLatin1Char('"');
    return r;
}

QStringList DividirParametros(const QString& texto) {
    QStringList r;
    QString atual;
    bool temArgumento = false;
    bool entreAspas = false;
    int barras = 0;
    for (const QChar c : texto) {
        if (c == QLatin1Char('\\')) {
            ++barras;
            continue;
        }
        if (c == QLatin1Char('"')) {
            atual += QString(barras / 2, QLatin1Char('\\'));
            if (barras % 2 == 1) {
                atual += c;
            } else {
                entreAspas = !entreAspas;
            }
            barras = 0;
            // Set even for a bare pair of quotes, so "" yields an empty argument.
            temArgumento = true;
            continue;
        }
        atual += QString(barras, QLatin1Char('\\'));
        if (barras > 0) {
            temArgumento = true;
        }
        barras = 0;
        if ((c == QLatin1Char(' ') || c == QLatin1Char('\t')) && !entreAspas) {
            if (temArgumento) {
                r.append(atual);
            }
            atual.clear();
            temArgumento = false;
            continue;
        }
        atual += c;
        temArgumento = true;
    }
    // Backslashes at the end of the text have no quote after them and stay literal.
    atual += QString(barras, QLatin1Char('\\'));
    if (temArgumento || barras > 0) {
        r.append(atual);
    }
    return r;
}

} // namespace tn::tornivo
