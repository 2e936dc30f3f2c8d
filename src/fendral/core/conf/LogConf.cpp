/*
 * Defines the category LogConf, with messages below info off by default.
 */
#include "fendral/core/conf/LogConf.h"

namespace tn::fendral {

Q_LOGGING_CATEGORY(LogConf, "fendral.conf", QtInfoMsg)

} // namespace tn::fendral
