/*
 * Defines the category; debug messages stay off unless logging rules enable them.
 */
#include "tornivo/core/alerta/LogAlerta.h"

namespace tn::tornivo {

Q_LOGGING_CATEGORY(LogAlerta, "tornivo.alerta", QtInfoMsg)

} // namespace tn::tornivo
