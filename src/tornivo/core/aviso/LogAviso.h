#pragma once
// "tornivo.aviso": the notices written to the business database.

#include <QLoggingCategory>

namespace tn::tornivo {

Q_DECLARE_LOGGING_CATEGORY(LogAviso)

} // namespace tn::tornivo
