#pragma once
// The gfix and gbak command lines of the repair and the rebuild, each in the
// form users and support staff recognise from the console.

#include "fendral/core/ComandoFerramenta.h"
#include "fendral/core/EntradasFendral.h"

namespace tn {

TnComandoFerramenta ComandoValidacao(const TnEntradasFendral& e, const QString& banco);
TnComandoFerramenta ComandoMend(const TnEntradasFendral& e, const QString& banco);

// One backup; chaves is "" (plain) or the tolerance switches ("-ignore -garbage").
// A plain backup is shown without the extra blank the tolerant form carries.
TnComandoFerramenta ComandoBackup(const TnEntradasFendral& e, const QString& chaves,
                                  const QString& banco, const QString& backup);

// A restore into novo with the page size chosen in the wizard; semIndices
// adds -I so that indexes that cannot be rebuilt stay deactivated.
TnComandoFerramenta ComandoRestauracao(const TnEntradasFendral& e, const QString& backup,
                                       const QString& novo, bool semIndices);

} // namespace tn
