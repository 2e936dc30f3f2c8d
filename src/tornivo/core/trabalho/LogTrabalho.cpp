/*
 * Defines the logging category with debug messages off unless logging rules enable them.
 */
#include "tornivo/core/trabalho/LogTrabalho.h"

namespace tn::tornivo {

Q_LOGGING_CATEGORY(LogTrabalho, "tornivo.trabalho", QtInfoMsg)

} // namespace tn::tornivo
