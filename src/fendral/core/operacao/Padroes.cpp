#include "fendral/core/operacao/Padroes.h"

#include "shared/firebird/SenhaPadraoFirebird.h"

namespace tn {

QString SenhaPadraoFendral() {
    return SenhaPadraoFirebird();
}

} // namespace tn
