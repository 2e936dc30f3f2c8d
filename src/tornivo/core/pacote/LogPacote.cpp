/*
 * Defines the packers' log category; by default its debug lines are off.
 */
#include "tornivo/core/pacote/LogPacote.h"

namespace tn::tornivo {

Q_LOGGING_CATEGORY(LogPacote, "tornivo.pacote", QtInfoMsg)

} // namespace tn::tornivo
