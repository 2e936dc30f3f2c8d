#pragma once
// "tornivo.pacote": the ZIP and 7-Zip packers.

#include <QLoggingCategory>

namespace tn::tornivo {

Q_DECLARE_LOGGING_CATEGORY(LogPacote)

} // namespace tn::tornivo
