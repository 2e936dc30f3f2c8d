/*
 * Hands on the Firebird password setting shared with other programs.
 */
#include "fendral/core/operacao/Padroes.h"

#include "shared/firebird/SenhaPadraoFirebird.h"

namespace tn::fendral {

QString SenhaPadrao() {
    return SenhaPadraoFirebird();
}

} // namespace tn::fendral
