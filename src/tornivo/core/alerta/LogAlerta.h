#pragma once
// "tornivo.alerta": who was told of a run that failed, and how.

#include <QLoggingCategory>

namespace tn::tornivo {

Q_DECLARE_LOGGING_CATEGORY(LogAlerta)

} // namespace tn::tornivo
