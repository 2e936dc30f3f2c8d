/*
 * Defines the tornivo.inicio logging category, with debug messages off by default.
 */
#include "tornivo/core/inicio/LogInicio.h"

namespace tn::tornivo {

Q_LOGGING_CATEGORY(LogInicio, "tornivo.inicio", QtInfoMsg)

} // namespace tn::tornivo
