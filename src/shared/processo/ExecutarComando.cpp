/*
 * Passes each block read through three stages: zero bytes are dropped, the decoder makes text, and
 * the splitter calls the handler for each finished line. Decoder and splitter keep state between
 * blocks, so one pair serves one run.
 */
#include "shared/processo/ExecutarComando.h"

#include "shared/processo/ConduzirProcesso.h"
#include "shared/processo/TnDecodificadorSaida.h"
#include "shared/processo/TnDivisorLinhas.h"

namespace tn {

int ExecutarComando(const TnComando& comando, const TnManipuladorLinha& manipulador,
                    const std::atomic<bool>* cancelar) {
    TnDecodificadorSaida decodificador;
    TnDivisorLinhas divisor;
    bool abortar = false;
    // The handler can still be called after it sets abortar: for further lines of the same block
    // and for the last one.
    const TnDivisorLinhas::TnEntrega entregar = [&](const QString& linha) {
        manipulador(linha, abortar);
    };

    const TnConducao r = ConduzirProcesso(comando, cancelar, [&](QByteArray& bloco) {
        RemoverZeros(bloco);
        const QString texto = decodificador.Decodificar(bloco);
        if (manipulador) {
            divisor.Adicionar(texto, entregar);
        }
        return !abortar;
    });

    // What is left, also after a cancel, is the last line.
    if (manipulador) {
        // The decoder is emptied first, since its held bytes belong to the end of that line.
        divisor.Adicionar(decodificador.Finalizar(), entregar);
        divisor.Finalizar(entregar);
    }
    switch (r.fim) {
    case TnFimProcesso::FalhaCanal:
        return r.codigo;
    case TnFimProcesso::FalhaInicio:
        return TnCodigoNaoIniciou;
    case TnFimProcesso::Cancelado:
        return TnCodigoCancelado;
    case TnFimProcesso::Terminou:
        break;
    }
    return r.codigo;
}

} // namespace tn
