#pragma once
// What gbak's verbose report (the file given with -y) says about the data of
// a dump: per table, the records it wrote.

#include <QMap>
#include <QString>

namespace tn::tornivo {

// Table name as the database stores it, and its records. A table whose count
// line is missing (a dump cut short) is absent.
using TnContagemTabelas = QMap<QString, qint64>;

// From the report's text: every "writing data for table X" followed by its
// "N records written" lines (gbak prints one every 10,000 records and one
// for the total; the last one counts).
TnContagemTabelas ContagensDoRelatorio(const QString& relatorio);

} // namespace tn::tornivo
