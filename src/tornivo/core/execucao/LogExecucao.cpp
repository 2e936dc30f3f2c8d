/*
 * Defines the run's logging category, with messages below info level off by default.
 */
#include "tornivo/core/execucao/LogExecucao.h"

namespace tn::tornivo {

Q_LOGGING_CATEGORY(LogExecucao, "tornivo.execucao", QtInfoMsg)

} // namespace tn::tornivo
