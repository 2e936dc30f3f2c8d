/*
 * Sends a plain text alert by handing the job's SMTP settings to EnviarEmailDireto, with no
 * attachments and split size 0, so at most one message leaves.
 */
#include "tornivo/core/entrega/EnviarAlertaEmail.h"

#include "shared/texto/Texto.h"
#include "tornivo/core/entrega/EnviarEmailDireto.h"

namespace tn::tornivo {

void EnviarAlertaEmail(const TnConfigEmail& config, const QString& para, const QString& assunto,
                       const QString& corpo) {
    QString remetente = PrimeiroToken(config.Emails, QStringLiteral(";")).trimmed();
    if (remetente.isEmpty()) {
        remetente = PrimeiroToken(para, QStringLiteral(";")).trimmed();
    }
    // Contexto stays null, so the alert moves no progress bar and a cancelled run does not hold it
    // back.
    TnOpcoesSMTP opcoes;
    opcoes.UsarTLS = config.UsarTLS;
    opcoes.CaminhoCA = config.CaminhoCA;
    EnviarEmailDireto(config.Host, config.Usuario, config.Senha, remetente, para, QString(),
                      QString(), QString(), assunto, corpo, QStringList(),
                      QStringLiteral("text/plain"), 0, opcoes);
}

} // namespace tn::tornivo
