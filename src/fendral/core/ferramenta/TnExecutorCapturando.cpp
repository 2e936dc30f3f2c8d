/*
 * Runs the command through ExecutarCapturando() and hands on the captured codigo and texto
 * unchanged.
 */
#include "fendral/core/ferramenta/TnExecutorCapturando.h"

#include "shared/processo/ExecutarCapturando.h"

namespace tn::fendral {

TnSaidaFerramenta TnExecutorCapturando::Executar(const TnComando& comando) {
    const TnCaptura captura = ExecutarCapturando(comando);
    return {captura.codigo, captura.texto};
}

} // namespace tn::fendral
