#pragma once
// Every row of a damaged table that can still be read, written into the
// same table of the rescued database.
//
// A table whose primary key starts with an integer column is read in that
// column's order, and
// past a row that raises the key is probed forward (doubling, then halving
// back) for the next row that reads; any other table is read in record order
// up to the first row that raises. The table's triggers are switched off
// while the rows go in (they would act a second time on rows that are
// history) and switched on again afterwards.

#include "fendral/core/banco/TnConexaoFirebird.h"

#include <QString>
#include <QStringList>

namespace tn::fendral {

struct TnCopiaTabela {
    qint64 lidas = 0;        // rows read from the damaged table
    qint64 gravadas = 0;     // rows the rescued table took
    qint64 recusadas = 0;    // rows read that the rescued table refused
    int trechosPerdidos = 0; // stretches of rows that raised and were skipped
    bool ateOFim = true;     // false when reading had to stop before the end
    QStringList erros;       // the first texts of what raised or was refused
};

TnCopiaTabela CopiarLinhas(TnConexaoFirebird& origem, TnConexaoFirebird& destino,
                           const QString& tabela);

} // namespace tn::fendral
