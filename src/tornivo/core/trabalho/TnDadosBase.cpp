/*
 * Fills a new row with its starting values and joins a row's fields into one connection text.
 */
#include "tornivo/core/trabalho/TnDadosBase.h"

#include "tornivo/core/trabalho/Padroes.h"

namespace tn::tornivo {

TnDadosBase TnDadosBase::Padrao() {
    TnDadosBase b;
    b.EditServidor = QStringLiteral("Servidor");
    b.EditPorta = QStringLiteral("3050");
    b.EditBase = QStringLiteral("Mirvane");
    b.EditUser = QStringLiteral("SYSDBA");
    b.EditSenha = SenhaPadraoFirebird();
    return b;
}

// An empty field drops its separator too: "Servidor", "3050" and "Mirvane" give
// "Servidor/3050:Mirvane", while a base without server and port stands alone, with no colon.
QString TnDadosBase::AsText(bool AComSenha) const {
    QString texto = EditServidor;
    if (!EditPorta.isEmpty()) {
        texto += QLatin1Char('/') + EditPorta;
    }
    if (!EditBase.isEmpty()) {
        if (!texto.isEmpty()) {
            texto += QLatin1Char(':');
        }
        texto += EditBase;
    }
    if (!EditUser.isEmpty()) {
        texto += QStringLiteral(" -USER ") + EditUser;
    }
    if (AComSenha && !EditSenha.isEmpty()) {
        texto += QStringLiteral(" -PAS ") + EditSenha;
    }
    return texto;
}

} // namespace tn::tornivo
