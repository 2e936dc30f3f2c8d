/*
 * Defines the LogGui category, which leaves out debug messages by default.
 */
#include "tornivo/gui/LogGui.h"

namespace tn::tornivo {

Q_LOGGING_CATEGORY(LogGui, "tornivo.gui", QtInfoMsg)

} // namespace tn::tornivo
