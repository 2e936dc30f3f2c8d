#pragma once
// The keys and indexes a restored database could not build, each named with
// rows that break it, and the way to a database that opens without them.

#include "fendral/core/banco/TnConexaoFirebird.h"
#include "fendral/core/resgate/Catalogo.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tn::fendral {

struct TnFalhaRestricao {
    TnIndice indice;
    QString erro;              // the engine's text
    QStringList linhas;        // some rows that break it, as "COL = value, ..."
    QString Descricao() const; // one line for the report
};

// Switches on every inactive user index (keys first), each in a transaction
// of its own; gives those that could not be built.
QList<TnFalhaRestricao> AtivarIndices(TnConexaoFirebird& db);

// Drops what AtivarIndices could not build: the constraint for a key, the
// index itself for a plain one. Gives the statements that put them back once
// the data is fixed.
QStringList RetirarRestricoes(TnConexaoFirebird& db, const QList<TnFalhaRestricao>& falhas);

} // namespace tn::fendral
