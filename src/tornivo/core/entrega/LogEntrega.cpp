/*
 * Defines the logging category, which stays silent below info level by default.
 */
#include "tornivo/core/entrega/LogEntrega.h"

namespace tn::tornivo {

Q_LOGGING_CATEGORY(LogEntrega, "tornivo.entrega", QtInfoMsg)

} // namespace tn::tornivo
