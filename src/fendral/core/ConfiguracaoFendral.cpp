/*
 * Forwards the tool's default password from the shared Firebird helper.
 */
#include "fendral/core/ConfiguracaoFendral.h"

#include "shared/firebird/SenhaPadraoFirebird.h"

namespace tn {

QString SenhaPadraoFendral() {
    return SenhaPadraoFirebird();
}

} // namespace tn
