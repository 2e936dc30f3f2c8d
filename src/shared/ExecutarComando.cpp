#include "shared/ExecutarComando.h"

#include "shared/DecodificadorSaida.h"
#include "shared/DivisorLinhas.h"
#include "shared/platform/ProcessoFilho.h"

namespace tn {

namespace {
// How often a silent tool is checked for a cancel and for its end.
constexpr int kPassoMs = 40;
constexpr int kBloco = 4096;

bool cancelado(const std::atomic<bool>* cancelar) {
    return cancelar != nullptr && cancelar->load(std::memory_order_relaxed);
}

// A zero byte cannot be part of a tool's text; it is dropped rather than
// cutting off the rest of the read, so what is kept never depends on how
// the output happened to be split between reads.
void semZeros(QByteArray& bytes) {
    if (bytes.contains('\0')) {
        bytes.replace(QByteArray(1, '\0'), QByteArray());
    }
}
} // namespace

int ExecutarComando(const TnComando& comando, const TnManipuladorLinha& manipulador,
                    const std::atomic<bool>* cancelar) {
    TnProcessoFilho processo;
    int erro = 0;
    switch (processo.iniciar(comando, erro)) {
    case TnProcessoFilho::TnInicio::FalhaCanal:
        return erro;
    case TnProcessoFilho::TnInicio::FalhaInicio:
        return TnCodigoNaoIniciou;
    case TnProcessoFilho::TnInicio::Iniciado:
        break;
    }

    TnDecodificadorSaida decodificador;
    TnDivisorLinhas divisor;
    bool abortar = false;
    const TnDivisorLinhas::TnEntrega entregar = [&](const QString& linha) {
        manipulador(linha, abortar);
    };
    const auto receber = [&](QByteArray& bytes) {
        semZeros(bytes);
        const QString texto = decodificador.decodificar(bytes);
        if (manipulador) {
            divisor.adicionar(texto, entregar);
        }
    };

    QByteArray bloco;
    bool fimDaSaida = false;
    while (!abortar && !fimDaSaida) {
        if (cancelado(cancelar)) {
            abortar = true;
            break;
        }
        bloco.clear();
        switch (processo.ler(bloco, kBloco, kPassoMs)) {
        case TnProcessoFilho::TnLeitura::Dados:
            receber(bloco);
            break;
        case TnProcessoFilho::TnLeitura::Fim:
            fimDaSaida = true;
            break;
        case TnProcessoFilho::TnLeitura::Nada:
            // The tool has ended but something it started still holds the
            // pipe open: take what is already there and stop waiting.
            if (processo.terminou()) {
                bloco.clear();
                while (processo.ler(bloco, kBloco, 0) == TnProcessoFilho::TnLeitura::Dados) {
                    receber(bloco);
                    bloco.clear();
                }
                fimDaSaida = true;
            }
            break;
        }
    }

    int codigo;
    if (abortar) {
        processo.terminar();
        codigo = TnCodigoCancelado;
    } else {
        bool encerrado = false;
        while (!processo.aguardar(kPassoMs)) {
            if (cancelado(cancelar)) {
                processo.terminar();
                encerrado = true;
                break;
            }
        }
        codigo = encerrado ? TnCodigoCancelado : processo.codigoSaida();
    }

    if (manipulador) {
        divisor.adicionar(decodificador.finalizar(), entregar);
        divisor.finalizar(entregar);
    }
    return codigo;
}

} // namespace tn
