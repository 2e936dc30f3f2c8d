#pragma once
// Retention as a step of a run that went well: in every place the job
// delivers to, the old backups its rules no longer keep are removed. Each
// removal is a note of the run and a line it gives back for the history;
// a set kept because another job could have made it is a note; a failure
// is an error line of the run, which goes on. Nothing is removed when the
// rules cannot be read, when the history (which tells the proven backups)
// cannot be read, or when another job's settings file cannot be read.

#include "tornivo/core/etapa/TnContextoEtapa.h"
#include "tornivo/core/historico/TnRegistroExecucao.h"
#include "tornivo/core/trabalho/TnTrabalho.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tn::tornivo {

struct TnEntradaRetencao {
    TnTrabalho Trabalho;     // as the run used it
    QString ArquivoTrabalho; // empty for a job never saved
    QStringList Prefixos;    // of this run's groups
    QStringList DaExecucao;  // the archive names this run made
    // The job's runs, oldest first, this run's last; raises tn::TnErro when
    // the history cannot be read. Asked only when a rule is set.
    std::function<QList<TnRegistroExecucao>()> Registros;
    // The settings files the scheduler runs; asked only when a rule is set.
    std::function<QStringList()> Agendados;
};

// The archive names whose proof passed, newest first; a name made again
// later without a proof no longer counts.
QStringList ArquivosComprovados(const QList<TnRegistroExecucao>& registros);

// Gives the removal lines.
QStringList ReterBackups(const TnEntradaRetencao& entrada, TnContextoEtapa& contexto);

} // namespace tn::tornivo
