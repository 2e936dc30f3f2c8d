#pragma once
// "tornivo.execucao": the run's order of steps, where it stops and how it
// ends.

#include <QLoggingCategory>

namespace tn::tornivo {

Q_DECLARE_LOGGING_CATEGORY(LogExecucao)

} // namespace tn::tornivo
