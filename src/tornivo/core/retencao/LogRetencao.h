#pragma once
// "tornivo.retencao": old backups removed after a run.

#include <QLoggingCategory>

namespace tn::tornivo {

Q_DECLARE_LOGGING_CATEGORY(LogRetencao)

} // namespace tn::tornivo
