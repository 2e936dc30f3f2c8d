/*
 * Defines the category with debug messages off unless logging rules enable them.
 */
#include "tornivo/core/conferencia/LogConferencia.h"

namespace tn::tornivo {

Q_LOGGING_CATEGORY(LogConferencia, "tornivo.conferencia", QtInfoMsg)

} // namespace tn::tornivo
