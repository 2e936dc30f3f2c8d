#pragma once
// One run of a backup job. It takes the job's values (never the window), so
// it can run off the window's thread and with no display at all; it reports
// through its host.
//
// The phase flags are read by the window's cancel button while the run goes
// on, hence atomic.

#include "tornivo/core/TnHostExecucao.h"
#include "tornivo/core/TnTrabalho.h"

#include <atomic>

namespace tn {

enum class TnResultadoExecucao {
    Sucesso,  // every step went well
    ComErros, // the run ended, with error lines
};

class TnExecucao {
public:
    explicit TnExecucao(TnHostExecucao& host) : FHost(host) {}

    // Runs the job once. automatico: started by the scheduler, nobody may be
    // watching (dump failures become notices instead of ending the run).
    // Throws tn::Erro when the run stops on an error.
    TnResultadoExecucao Executar(const TnTrabalho& trabalho, bool automatico);

    // The cancel button's question ("Cancelar Tornivo?") is asked only while
    // something is being packed or uploaded.
    bool PodeCancelar() const { return EmZip || EmFTP || Em7Zip; }
    // The user confirmed cancelling: the 7-Zip packing stops at its next
    // output line. Other phases have no stop.
    void Cancelar();

    std::atomic<bool> EmZip{false};
    std::atomic<bool> EmFTP{false};
    std::atomic<bool> Em7Zip{false};
    std::atomic<bool> Cancel7Zip{false};

private:
    TnHostExecucao& FHost;
};

} // namespace tn
