/*
 * Defines the rescue's log category; debug messages stay off by default.
 */
#include "fendral/core/resgate/LogResgate.h"

namespace tn::fendral {

Q_LOGGING_CATEGORY(LogResgate, "fendral.resgate", QtInfoMsg)

} // namespace tn::fendral
