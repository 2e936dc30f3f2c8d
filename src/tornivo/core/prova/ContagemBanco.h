#pragma once
// The records of every user table of a database file, read on the embedded
// engine (the scratch database of the proof, never a live one).

#include "tornivo/core/prova/RelatorioGbak.h"

#include <QString>

namespace tn::tornivo {

// Raises tn::TnErro with the database's own text when it cannot be read.
TnContagemTabelas ContarTabelas(const QString& banco);

} // namespace tn::tornivo
