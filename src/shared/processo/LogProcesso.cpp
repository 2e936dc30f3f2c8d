/*
 * Defines the category with info as its lowest level, so qCDebug lines stay off unless logging
 * rules enable them.
 */
#include "shared/processo/LogProcesso.h"

namespace tn {

Q_LOGGING_CATEGORY(LogProcesso, "shared.processo", QtInfoMsg)

} // namespace tn
