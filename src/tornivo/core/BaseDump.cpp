/*
 * Builds the text that names a database row's database and the login a tool uses for it. AsText
 * appends its switches to what Especificacao returns, so both name the database alike.
 */
#include "tornivo/core/BaseDump.h"

namespace tn {

QString TnBaseDump::Especificacao() const {
    QString texto = EditServidor;
    if (!EditPorta.isEmpty()) {
        texto += QLatin1Char('/') + EditPorta;
    }
    if (!EditBase.isEmpty()) {
        // Server "srv", port "3050" and base "/d/a.fdb" give "srv/3050:/d/a.fdb"; a base alone
        // gets no colon.
        if (!texto.isEmpty()) {
            texto += QLatin1Char(':');
        }
        texto += EditBase;
    }
    return texto;
}

QString TnBaseDump::AsText(bool AComSenha) const {
    QString texto = Especificacao();
    if (!EditUser.isEmpty()) {
        texto += QStringLiteral(" -USER ") + EditUser;
    }
    if (AComSenha && !EditSenha.isEmpty()) {
        texto += QStringLiteral(" -PAS ") + EditSenha;
    }
    return texto;
}

TnLoginFirebird TnLoginFirebird::DaBase(const TnBaseDump& base, const QString& senhaAdministrador) {
    return {base.EditUser.isEmpty() ? QStringLiteral("SYSDBA") : base.EditUser,
            base.EditSenha.isEmpty() ? senhaAdministrador : base.EditSenha};
}

} // namespace tn
