#include "fendral/core/ExecutorCapturando.h"

#include "fendral/core/ProvisorioReparo.h"

namespace tn {

TnSaidaFerramenta TnExecutorCapturando::Executar(const TnComandoFerramenta& comando) {
    return prov::ExecutarCapturando(comando);
}

} // namespace tn
