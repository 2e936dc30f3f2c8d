#pragma once
// "tornivo.inicio": the start of the program: command line, unattended run, scheduled run log.

#include <QLoggingCategory>

namespace tn::tornivo {

Q_DECLARE_LOGGING_CATEGORY(LogInicio)

} // namespace tn::tornivo
