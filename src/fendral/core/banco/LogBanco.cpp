/*
 * Defines the database log category, with debug messages off by default.
 */
#include "fendral/core/banco/LogBanco.h"

namespace tn::fendral {

Q_LOGGING_CATEGORY(LogBanco, "fendral.banco", QtInfoMsg)

} // namespace tn::fendral
