#pragma once
// "fendral.conf": firebird.conf and the values it holds.

#include <QLoggingCategory>

namespace tn::fendral {

Q_DECLARE_LOGGING_CATEGORY(LogConf)

} // namespace tn::fendral
