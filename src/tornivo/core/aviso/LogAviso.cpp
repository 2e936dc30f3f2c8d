/*
 * Defines the category; informational messages and above show by default.
 */
#include "tornivo/core/aviso/LogAviso.h"

namespace tn::tornivo {

Q_LOGGING_CATEGORY(LogAviso, "tornivo.aviso", QtInfoMsg)

} // namespace tn::tornivo
