/*
 * Defines the history's log category, with debug messages off by default.
 */
#include "tornivo/core/historico/LogHistorico.h"

namespace tn::tornivo {

Q_LOGGING_CATEGORY(LogHistorico, "tornivo.historico", QtInfoMsg)

} // namespace tn::tornivo
