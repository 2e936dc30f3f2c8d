#include "shared/ExecutarCapturando.h"

#include "shared/DecodificadorSaida.h"
#include "shared/EmuladorConsole.h"
#include "shared/ExecutarComando.h"
#include "shared/platform/ProcessoFilho.h"

namespace tn {

namespace {
constexpr int kPassoMs = 40;
constexpr int kBloco = 4096;

bool cancelado(const std::atomic<bool>* cancelar) {
    return cancelar != nullptr && cancelar->load(std::memory_order_relaxed);
}
} // namespace

TnCaptura ExecutarCapturando(const TnComando& comando, const std::atomic<bool>* cancelar,
                             const std::function<void(const QString&)>& aoReceber) {
    TnCaptura resultado;
    TnProcessoFilho processo;
    int erro = 0;
    switch (processo.iniciar(comando, erro)) {
    case TnProcessoFilho::TnInicio::FalhaCanal:
        resultado.codigo = erro;
        return resultado;
    case TnProcessoFilho::TnInicio::FalhaInicio:
        resultado.codigo = TnCodigoIlegivel;
        return resultado;
    case TnProcessoFilho::TnInicio::Iniciado:
        break;
    }

    // The console is emulated on the whole text at the end; the bytes are
    // kept raw until then so that a character split between reads survives.
    QByteArray bytes;
    TnDecodificadorSaida progresso;
    bool encerrado = false;
    for (;;) {
        if (cancelado(cancelar)) {
            processo.terminar();
            encerrado = true;
            break;
        }
        const qsizetype antes = bytes.size();
        const auto r = processo.ler(bytes, kBloco, kPassoMs);
        if (r == TnProcessoFilho::TnLeitura::Fim) {
            break;
        }
        if (r == TnProcessoFilho::TnLeitura::Nada) {
            if (!processo.terminou()) {
                continue;
            }
            while (processo.ler(bytes, kBloco, 0) == TnProcessoFilho::TnLeitura::Dados) {
            }
        }
        if (aoReceber && bytes.size() > antes) {
            QByteArray novo = bytes.mid(antes);
            novo.replace(QByteArray(1, '\0'), QByteArray());
            const QString pedaco = progresso.decodificar(novo);
            if (!pedaco.isEmpty()) {
                aoReceber(pedaco);
            }
        }
        if (r == TnProcessoFilho::TnLeitura::Nada) {
            break;
        }
    }
    if (!encerrado) {
        while (!processo.aguardar(kPassoMs)) {
            if (cancelado(cancelar)) {
                processo.terminar();
                encerrado = true;
                break;
            }
        }
    }
    resultado.codigo = encerrado ? TnCodigoCancelado : processo.codigoSaida();
    // Zero bytes are dropped rather than cutting the text short: what is
    // kept must not depend on how the output was split between reads.
    bytes.replace(QByteArray(1, '\0'), QByteArray());
    resultado.texto = EmularConsole(DecodificarSaida(bytes));
    return resultado;
}

} // namespace tn
