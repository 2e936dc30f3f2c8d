#pragma once
// "tornivo.gui": the main window's own work around the engine.

#include <QLoggingCategory>

namespace tn::tornivo {

Q_DECLARE_LOGGING_CATEGORY(LogGui)

} // namespace tn::tornivo
