#pragma once
// The alert e-mail of a failed run: one plain message, no attachment,
// through the job's own SMTP settings (host, login, TLS), also when the
// mailing of archives is off.

#include "tornivo/core/entrega/EnviarEmail.h"

#include <QString>

namespace tn::tornivo {

// para: addresses separated by ";". The sender is the job's first address,
// or the first of para when the job has none. Raises tn::TnErro with the
// server's or libcurl's reason.
void EnviarAlertaEmail(const TnConfigEmail& config, const QString& para, const QString& assunto,
                       const QString& corpo);

} // namespace tn::tornivo
