#pragma once
// "fendral.conf": firebird.conf: reading it and its dated copies.

#include <QLoggingCategory>

namespace tn::fendral {

Q_DECLARE_LOGGING_CATEGORY(LogConf)

} // namespace tn::fendral
