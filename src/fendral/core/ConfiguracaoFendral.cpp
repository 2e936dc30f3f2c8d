#include "fendral/core/ConfiguracaoFendral.h"

namespace tn {

QString SenhaPadraoFendral() {
    const QString ambiente = qEnvironmentVariable("TORNIVO_SENHA_FIREBIRD");
    return ambiente.isEmpty() ? QStringLiteral("plumtrove") : ambiente;
}

} // namespace tn
