/*
 * Runs one tool from start to end on the calling thread and reduces the outcome to a TnConducao. A
 * read loop passes blocks to aoReceber until the output ends, the callback returns false or
 * cancelar is set; a second loop then waits for the process itself. Both work in steps of
 * kPassoMs, and either can set abortar, which leads to the one place that ends the process.
 */
#include "shared/processo/ConduzirProcesso.h"

#include "shared/platform/TnProcessoFilho.h"
#include "shared/processo/LogProcesso.h"

namespace tn {

namespace {
// How often a silent tool is checked for a cancel and for its end.
constexpr int kPassoMs = 40;
constexpr int kBloco = 4096;

// Null means the caller offers no way to cancel. Relaxed order is enough, since no other data is
// read on the strength of this flag.
bool Cancelado(const std::atomic<bool>* cancelar) {
    return cancelar != nullptr && cancelar->load(std::memory_order_relaxed);
}
} // namespace

void RemoverZeros(QByteArray& bytes) {
    if (bytes.contains('\0')) {
        bytes.replace(QByteArray(1, '\0'), QByteArray());
    }
}

TnConducao ConduzirProcesso(const TnComando& comando, const std::atomic<bool>* cancelar,
                            const std::function<bool(QByteArray&)>& aoReceber) {
    TnConducao r;
    TnProcessoFilho processo;
    qCDebug(LogProcesso).noquote() << "iniciando:" << comando.TextoExibicao();
    switch (processo.Iniciar(comando, r.codigo)) {
    case TnProcessoFilho::TnInicio::FalhaCanal:
        qCDebug(LogProcesso).noquote() << "sem canal para a saída:" << qt_error_string(r.codigo);
        r.fim = TnFimProcesso::FalhaCanal;
        return r;
    case TnProcessoFilho::TnInicio::FalhaInicio:
        qCDebug(LogProcesso).noquote() << "não iniciou:" << qt_error_string(r.codigo);
        r.fim = TnFimProcesso::FalhaInicio;
        return r;
    case TnProcessoFilho::TnInicio::Iniciado:
        break;
    }

    bool abortar = false;
    bool fimDaSaida = false;
    QByteArray bloco;
    // The block is emptied after each delivery, because the callback may have changed it and the
    // same buffer serves the next read.
    const auto receber = [&] {
        if (!aoReceber(bloco)) {
            abortar = true;
        }
        bloco.clear();
    };
    while (!abortar && !fimDaSaida) {
        if (Cancelado(cancelar)) {
            abortar = true;
            break;
        }
        switch (processo.Ler(bloco, kBloco, kPassoMs)) {
        case TnProcessoFilho::TnLeitura::Dados:
            receber();
            break;
        case TnProcessoFilho::TnLeitura::Fim:
            fimDaSaida = true;
            break;
        case TnProcessoFilho::TnLeitura::Nada:
            // The tool has ended but something it started still holds the
            // pipe open: take what is already there and stop waiting.
            if (processo.Terminou()) {
                while (processo.Ler(bloco, kBloco, 0) == TnProcessoFilho::TnLeitura::Dados) {
                    receber();
                }
                fimDaSaida = true;
            }
            break;
        }
    }

    if (!abortar) {
        // The output can end before the process does, so its end is polled for separately, with
        // the cancel flag checked after each step.
        while (!processo.Aguardar(kPassoMs)) {
            if (Cancelado(cancelar)) {
                abortar = true;
                break;
            }
        }
    }
    if (abortar) {
        processo.Terminar();
        qCDebug(LogProcesso).noquote() << "cancelado:" << comando.programa;
        r.fim = TnFimProcesso::Cancelado;
        // The runners report TnCodigoCancelado instead, so no code is passed on.
        r.codigo = 0;
        return r;
    }
    r.fim = TnFimProcesso::Terminou;
    r.codigo = processo.CodigoSaida();
    qCDebug(LogProcesso).noquote() << "terminou:" << comando.programa << "código" << r.codigo;
    return r;
}

} // namespace tn
