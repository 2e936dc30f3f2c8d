#include "shared/processo/ExecutarCapturando.h"

#include "shared/processo/ConduzirProcesso.h"
#include "shared/processo/EmuladorConsole.h"
#include "shared/processo/ExecutarComando.h"
#include "shared/processo/TnDecodificadorSaida.h"

namespace tn {

TnCaptura ExecutarCapturando(const TnComando& comando, const std::atomic<bool>* cancelar,
                             const std::function<void(const QString&)>& aoReceber) {
    // The console is emulated on the whole text at the end; the bytes are
    // kept raw until then so that a character split between reads survives.
    QByteArray bytes;
    TnDecodificadorSaida progresso;
    const TnConducao r = ConduzirProcesso(comando, cancelar, [&](QByteArray& bloco) {
        RemoverZeros(bloco);
        bytes += bloco;
        if (aoReceber) {
            const QString pedaco = progresso.Decodificar(bloco);
            if (!pedaco.isEmpty()) {
                aoReceber(pedaco);
            }
        }
        return true;
    });

    TnCaptura resultado;
    switch (r.fim) {
    case TnFimProcesso::FalhaCanal:
        resultado.codigo = r.codigo;
        return resultado;
    case TnFimProcesso::FalhaInicio:
        resultado.codigo = TnCodigoIlegivel;
        return resultado;
    case TnFimProcesso::Cancelado:
        resultado.codigo = TnCodigoCancelado;
        break;
    case TnFimProcesso::Terminou:
        resultado.codigo = r.codigo;
        break;
    }
    resultado.texto = EmularConsole(DecodificarSaida(bytes));
    return resultado;
}

} // namespace tn
