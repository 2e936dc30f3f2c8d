/*
 * Answers with the first non-empty of the value set by a caller, the environment variable and the
 * built-in default; the variable is read again on each call that reaches it.
 */
#include "shared/firebird/SenhaPadraoFirebird.h"

#include <mutex>

namespace tn {

namespace {
std::mutex gTrava;
QString gSenha;
} // namespace

QString SenhaPadraoFirebird() {
    {
        std::lock_guard<std::mutex> l(gTrava);
        if (!gSenha.isEmpty()) {
            return gSenha;
        }
    }
    const QString ambiente = qEnvironmentVariable("TORNIVO_SENHA_FIREBIRD");
    return ambiente.isEmpty() ? QStringLiteral("plumtrove") : ambiente;
}

void DefinirSenhaPadraoFirebird(const QString& senha) {
    std::lock_guard<std::mutex> l(gTrava);
    gSenha = senha;
}

} // namespace tn
