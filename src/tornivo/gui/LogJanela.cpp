/*
 * Defines LogJanela under the name "tornivo.gui", without debug messages by default.
 */
#include "tornivo/gui/LogJanela.h"

namespace tn::tornivo {

Q_LOGGING_CATEGORY(LogJanela, "tornivo.gui", QtInfoMsg)

} // namespace tn::tornivo
