#pragma once
// What the history tells at a glance: the last run's outcome for the
// window's status line, and whether a scheduled job has gone longer without
// a successful run than its schedule allows.

#include "shared/platform/TnAgendador.h"
#include "tornivo/core/historico/TnRegistroExecucao.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace tn::tornivo {

// "Último backup: 20/12/2026 12:10 — concluído sem erros, testado"; empty
// when the job never ran.
QString TextoUltimoBackup(const QList<TnRegistroExecucao>& registros);

// A job scheduled by tarefa must have a successful run that started no
// earlier than its latest scheduled time that lies at least two hours back
// (one day plus two hours for a daily job). When it has not: "O backup
// agendado não é concluído desde " + the last success (or the first run
// recorded, when none ever succeeded) + "."; empty when all is well or the
// history holds nothing to judge by.
QString AvisoAgendaAtrasada(const TnTarefaAgendada& tarefa,
                            const QList<TnRegistroExecucao>& registros, const QDateTime& agora);

} // namespace tn::tornivo
