/*
 * Splits a row into what Firebird's tools take separately, the database's name and the login,
 * leaving the row itself unchanged.
 */
#include "tornivo/core/dump/TnLoginFirebird.h"

namespace tn::tornivo {

QString EspecificacaoBase(const TnDadosBase& base) {
    TnDadosBase semLogin = base;
    semLogin.EditUser.clear();
    return semLogin.AsText(false);
}

TnLoginFirebird TnLoginFirebird::DaBase(const TnDadosBase& base,
                                        const QString& senhaAdministrador) {
    // Each half falls back alone: a row with a user but no password gets the administrator's
    // password.
    return {base.EditUser.isEmpty() ? QStringLiteral("SYSDBA") : base.EditUser,
            base.EditSenha.isEmpty() ? senhaAdministrador : base.EditSenha};
}

} // namespace tn::tornivo
