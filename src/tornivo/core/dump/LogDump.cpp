/*
 * Defines the logging category; debug messages stay off unless enabled by rules.
 */
#include "tornivo/core/dump/LogDump.h"

namespace tn::tornivo {

Q_LOGGING_CATEGORY(LogDump, "tornivo.dump", QtInfoMsg)

} // namespace tn::tornivo
