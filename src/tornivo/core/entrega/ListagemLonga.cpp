/*
 * Parses a Unix-style long directory listing into items with name, kind, size, owner and date.
 * Each line is matched on its own against one pattern, and a line that does not fit, such as
 * "total 12", is dropped without an error. The caller supplies the current time, which is needed
 * to date entries listed without a year.
 */
#include "tornivo/core/entrega/ListagemLonga.h"

#include <QRegularExpression>
#include <QStringList>

namespace tn::tornivo {

namespace {

// Gives 1 to 12, or 0 for an unknown name, because indexOf then returns -1; the item is still
// listed, but without a date.
int Mes(const QString& nome) {
    static const QStringList meses{
        QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"), QStringLiteral("apr"),
        QStringLiteral("may"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("aug"),
        QStringLiteral("sep"), QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    return static_cast<int>(meses.indexOf(nome.toLower())) + 1;
}

} // namespace

QList<TnItemListagem> LerListagemLonga(const QByteArray& listagem, const QDateTime& agora) {
    // mode, links, owner, group, size, month, day, time or year, name.
    static const QRegularExpression linha(QStringLiteral(
        "^([-dlcbps])\\S{9,}\\s+\\d+\\s+(\\S+)\\s+\\S+\\s+(\\d+)\\s+([A-Za-z]{3})\\s+(\\d{1,2})\\s+"
        "(?:(\\d{1,2}):(\\d{2})|(\\d{4}))\\s(.+)$"));
    QList<TnItemListagem> itens;
    for (const QByteArray& bruta : listagem.split('\n')) {
        const QString texto = QString::fromUtf8(bruta).remove(QLatin1Char('\r'));
        const QRegularExpressionMatch m = linha.match(texto);
        if (!m.hasMatch()) {
            continue;
        }
        TnItemListagem item;
        // Folders and links count as not being files, which keeps the clean-up of old temporaries
        // away from them.
        item.Arquivo = m.captured(1) == QLatin1String("-");
        item.Nome = m.captured(9);
        // A link "atual -> a.zip" is listed as "atual"; a regular file with an arrow in its name
        // keeps it whole.
        if (!item.Arquivo && item.Nome.contains(QLatin1String(" -> "))) {
            item.Nome = item.Nome.left(item.Nome.indexOf(QLatin1String(" -> ")));
        }
        if (item.Nome == QLatin1String(".") || item.Nome == QLatin1String("..")) {
            continue;
        }
        item.Tamanho = m.captured(3).toLongLong();
        item.Dono = m.captured(2);
        const int mes = Mes(m.captured(4));
        const int dia = m.captured(5).toInt();
        if (mes > 0) {
            if (m.captured(8).isEmpty()) {
                // A date of the last months: the year is this one, or the
                // last one for a date that would lie ahead.
                QDateTime quando(QDate(agora.date().year(), mes, dia),
                                 QTime(m.captured(6).toInt(), m.captured(7).toInt()));
                // The day of slack allows for a server clock or time zone ahead of this one. On 10
                // January 2025, "Dec 30 10:00" is first read as December 2025 and moved to 2024,
                // while a time a few hours ahead keeps its year.
                if (quando > agora.addDays(1)) {
                    quando = quando.addYears(-1);
                }
                item.Modificado = quando;
            } else {
                item.Modificado = QDateTime(QDate(m.captured(8).toInt(), mes, dia), QTime(0, 0));
            }
        }
        itens.append(item);
    }
    return itens;
}

} // namespace tn::tornivo
