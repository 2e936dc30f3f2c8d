/*
 * Wraps the system's own registration so that a failure reaches the user as one TnErro naming the
 * extension, with the underlying reason at the end.
 */
#include "shared/platform/AssociacaoArquivo.h"

#include "shared/programa/TnErro.h"

namespace tn {

void RegistrarExtensao(const QString& identificador, const QString& executavel,
                       const QString& extensao) {
    try {
        RegistrarExtensaoSistema(identificador, executavel, extensao);
    } catch (const TnErro& e) {
        throw TnErro(
            QStringLiteral("Não foi possível criar o registro da extensão ") + extensao +
            QStringLiteral("! ") +
            QStringLiteral("Verifique os direitos de usuário do Sistema Operacional.\r\n") +
            QStringLiteral("Msg Original: ") + e.Mensagem());
    } catch (const std::exception& e) {
        // Standard exceptions carry bytes, decoded here in the local encoding, whereas TnErro
        // already gives a QString. Anything not derived from either type passes through unchanged.
        throw TnErro(
            QStringLiteral("Não foi possível criar o registro da extensão ") + extensao +
            QStringLiteral("! ") +
            QStringLiteral("Verifique os direitos de usuário do Sistema Operacional.\r\n") +
            QStringLiteral("Msg Original: ") + QString::fromLocal8Bit(e.what()));
    }
}

} // namespace tn
