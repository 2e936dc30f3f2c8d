/*
 * Defines the operations' logging category; debug messages are off by default.
 */
#include "fendral/core/operacao/LogOperacao.h"

namespace tn::fendral {

Q_LOGGING_CATEGORY(LogOperacao, "fendral.operacao", QtInfoMsg)

} // namespace tn::fendral
