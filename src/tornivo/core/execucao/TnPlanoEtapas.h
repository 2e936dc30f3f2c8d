#pragma once
// The steps one run of a job goes through, by the names the host shows, in
// the order they come. Only the steps the job asks for are counted, so the
// host can show "step i of n"; a step the job skips is never announced.

#include "tornivo/core/etapa/TnHostExecucao.h"
#include "tornivo/core/trabalho/TnTrabalho.h"

#include <QString>
#include <QStringList>

namespace tn::tornivo {

class TnPlanoEtapas {
public:
    // The steps of a run of this job, before it starts.
    void Planejar(const TnTrabalho& trabalho);
    // The host told that the step nome starts now; nothing for a step that
    // is not in the plan.
    void Iniciar(TnHostExecucao& host, const QString& nome) const;
    // The host told that no step is under way any more.
    void Encerrar(TnHostExecucao& host) const;

private:
    QStringList FNomes;
};

} // namespace tn::tornivo
