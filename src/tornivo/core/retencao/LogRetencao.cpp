/*
 * Defines the retention log category; debug lines are off by default.
 */
#include "tornivo/core/retencao/LogRetencao.h"

namespace tn::tornivo {

Q_LOGGING_CATEGORY(LogRetencao, "tornivo.retencao", QtInfoMsg)

} // namespace tn::tornivo
