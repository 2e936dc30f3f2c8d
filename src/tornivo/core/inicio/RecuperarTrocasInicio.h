#pragma once
// The first thing every start of tornivo does: the database swaps a killed
// run left (a restore at the end cut short, a database left shut to its
// users) are finished or undone. The job's rows give the passwords gfix
// needs to reopen a database; a database no row names is reopened as the
// administrator with the default password.

#include "tornivo/core/trabalho/TnDadosBase.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tn::tornivo {

// What was done and what is left, one text per database; empty when no swap
// was pending.
QStringList RecuperarTrocasAoIniciar(const QList<TnDadosBase>& bases);

// The same for the rows of a settings file, read as far as it can be.
QStringList RecuperarTrocasAoIniciar(const QString& arquivoConfiguracao);

} // namespace tn::tornivo
