/*
 * Defines the proof's log category; debug lines are off by default.
 */
#include "tornivo/core/prova/LogProva.h"

namespace tn::tornivo {

Q_LOGGING_CATEGORY(LogProva, "tornivo.prova", QtInfoMsg)

} // namespace tn::tornivo
