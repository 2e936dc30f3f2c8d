#pragma once
// What the rescue asks of a database's catalogue: its tables, the columns a
// row is written with, its keys and its indexes.

#include "fendral/core/banco/TnConexaoFirebird.h"

#include <QString>
#include <QStringList>

namespace tn::fendral {

// An index, and the constraint it enforces when it enforces one.
struct TnIndice {
    QString nome;
    QString tabela;
    QStringList colunas;
    bool unico = false;
    QString restricao; // constraint name, empty for a plain index
    QString tipo;      // "PRIMARY KEY", "UNIQUE", "FOREIGN KEY" or empty
    QString tabelaReferida;
    QStringList colunasReferidas;
};

// A name as SQL quotes it: "NOME", with any quote doubled.
QString Citar(const QString& nome);
QString CitarLista(const QStringList& nomes);

// The user tables (no views, no system tables), by name.
QStringList TabelasUsuario(TnConexaoFirebird& db);
// The columns a row is stored with (computed ones left out), in their order.
QStringList ColunasGravaveis(TnConexaoFirebird& db, const QString& tabela);
// The primary key's first column when it is an integer, else empty: such a
// key can be walked in ranges past rows that cannot be read.
QString ChaveInteira(TnConexaoFirebird& db, const QString& tabela);
// The active triggers of a table.
QStringList GatilhosAtivos(TnConexaoFirebird& db, const QString& tabela);
// The user indexes that are not active, keys first and foreign keys last, so
// that a foreign key finds the key it refers to already active.
QList<TnIndice> IndicesInativos(TnConexaoFirebird& db);

} // namespace tn::fendral
