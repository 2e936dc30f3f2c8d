#pragma once
// "tornivo.conferencia": archives read back after packing and after copying.

#include <QLoggingCategory>

namespace tn::tornivo {

Q_DECLARE_LOGGING_CATEGORY(LogConferencia)

} // namespace tn::tornivo
