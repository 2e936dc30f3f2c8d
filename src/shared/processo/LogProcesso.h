#pragma once
// "shared.processo": every outside program run, its command line as shown to users and how it
// ended.

#include <QLoggingCategory>

namespace tn {

Q_DECLARE_LOGGING_CATEGORY(LogProcesso)

} // namespace tn
