#pragma once
// "fendral.resgate": the rescue of what a damaged database still holds.

#include <QLoggingCategory>

namespace tn::fendral {

Q_DECLARE_LOGGING_CATEGORY(LogResgate)

} // namespace tn::fendral
