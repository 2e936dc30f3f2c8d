#pragma once
// "tornivo.dump": the gbak dumps and the restore at the end.

#include <QLoggingCategory>

namespace tn::tornivo {

Q_DECLARE_LOGGING_CATEGORY(LogDump)

} // namespace tn::tornivo
