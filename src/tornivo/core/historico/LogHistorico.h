#pragma once
// "tornivo.historico": the record of the job's runs beside its settings file.

#include <QLoggingCategory>

namespace tn::tornivo {

Q_DECLARE_LOGGING_CATEGORY(LogHistorico)

} // namespace tn::tornivo
