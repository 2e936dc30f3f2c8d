#pragma once
// "tornivo.inicio": the start of the program, its command line and the unattended run.

#include <QLoggingCategory>

namespace tn::tornivo {

Q_DECLARE_LOGGING_CATEGORY(LogInicio)

} // namespace tn::tornivo
