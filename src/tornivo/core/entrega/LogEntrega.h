#pragma once
// "tornivo.entrega": FTP and e-mail, each transfer and, at debug level, the sessions as the
// transfer library tells them, without the login.

#include <QLoggingCategory>

namespace tn::tornivo {

Q_DECLARE_LOGGING_CATEGORY(LogEntrega)

} // namespace tn::tornivo
