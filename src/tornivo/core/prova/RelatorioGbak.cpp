/*
 * Turns gbak's verbose text into counts per table in one pass. The state is the name of the table
 * being written: a table line sets it and a count line is credited to it.
 */
#include "tornivo/core/prova/RelatorioGbak.h"

#include <QRegularExpression>

namespace tn::tornivo {

TnContagemTabelas ContagensDoRelatorio(const QString& relatorio) {
    static const QRegularExpression tabela(
        QStringLiteral("^(?:gbak:)?\\s*writing data for table (.+?)\\s*$"));
    static const QRegularExpression registros(
        QStringLiteral("^(?:gbak:)?\\s*(\\d+) records? written\\s*$"));
    TnContagemTabelas contagens;
    QString atual;
    for (const QString& linha : relatorio.split(QRegularExpression(QStringLiteral("\r?\n")))) {
        if (const QRegularExpressionMatch m = tabela.match(linha); m.hasMatch()) {
            atual = m.captured(1);
            continue;
        }
        // A large table is counted as it goes (every 10,000 records); its
        // last count line is the whole.
        if (const QRegularExpressionMatch m = registros.match(linha);
            m.hasMatch() && !atual.isEmpty()) {
            // Insert replaces the earlier value: counts 10000, 20000 and 23500 leave 23500.
            contagens.insert(atual, m.captured(1).toLongLong());
        } else if (!linha.trimmed().isEmpty()) {
            // Any other text ends the table, so a later count cannot be credited to it; blank
            // lines don't.
            atual.clear();
        }
    }
    return contagens;
}

} // namespace tn::tornivo
