/*
 * Defines the swap log category; debug messages are off by default.
 */
#include "shared/troca/LogTroca.h"

namespace tn {

Q_LOGGING_CATEGORY(LogTroca, "shared.troca", QtInfoMsg)

} // namespace tn
