#pragma once
// "tornivo.trabalho": the settings file of a job: read, converted, written.

#include <QLoggingCategory>

namespace tn::tornivo {

Q_DECLARE_LOGGING_CATEGORY(LogTrabalho)

} // namespace tn::tornivo
