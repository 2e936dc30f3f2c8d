/*
 * Runs a command through the shared capture helper and returns its code and text.
 */
#include "fendral/core/ExecutorCapturando.h"

#include "shared/ExecutarCapturando.h"

namespace tn {

TnSaidaFerramenta TnExecutorCapturando::Executar(const TnComando& comando) {
    const TnCaptura captura = ExecutarCapturando(comando);
    return {captura.codigo, captura.texto};
}

} // namespace tn
