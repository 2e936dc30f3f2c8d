#include "fendral/core/ConfiguracaoFendral.h"

namespace tn {

QString SenhaPadraoFirebird() {
    return QStringLiteral("plumtrove");
}

} // namespace tn
