#pragma once
// Which tables of a damaged database cannot be read whole, so that a backup
// can leave their data out (gbak -skip_data) and save all the rest.

#include "fendral/core/banco/TnConexaoFirebird.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace tn::fendral {

// Reads every row and column (blobs included) of every user table; gives
// each table that raises with the engine's text. A catalogue that cannot be
// read raises. Each table is read through a connection of its own: after an
// internal consistency check the engine refuses the rest of an attachment's
// work, which would make sound tables look damaged.
QMap<QString, QString> TabelasIlegiveis(const TnParametrosConexao& p);

// The table gbak was writing when it stopped, from its verbose report
// ("writing data for table X" before the first "ERROR:"); empty when the
// report does not say.
QString TabelaInterrompida(const QString& relatorio);

// The -skip_data pattern (SQL's SIMILAR TO) that matches exactly these
// table names: every character that the pattern language gives a meaning
// to stands in brackets (a "^" or "]" in a quoted name matches any one
// character).
QString PadraoSkipData(const QStringList& tabelas);

// Rows per table, -1 where counting raised; one connection per table too.
QMap<QString, qint64> ContarLinhas(const TnParametrosConexao& p);

} // namespace tn::fendral
