#include "tornivo/core/historico/ResumoHistorico.h"

namespace tn::tornivo {

namespace {

QString DataHora(const QDateTime& d) {
    return d.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

// The latest scheduled start at or before limite; invalid when the job has
// no day at all.
QDateTime UltimoHorario(const TnTarefaAgendada& tarefa, const QDateTime& limite) {
    const QDateTime local = limite.toLocalTime();
    for (int atras = 0; atras <= 7; ++atras) {
        const QDate dia = local.date().addDays(-atras);
        // Qt counts Monday as 1 and Sunday as 7; the schedule's bit 0 is Sunday.
        const int bit = dia.dayOfWeek() % 7;
        if ((tarefa.Dias & (1u << bit)) == 0) {
            continue;
        }
        const QDateTime horario(dia, QTime(tarefa.Hora, tarefa.Minuto));
        if (horario <= local) {
            return horario;
        }
    }
    return {};
}

} // namespace

QString TextoUltimoBackup(const QList<TnRegistroExecucao>& registros) {
    if (registros.isEmpty()) {
        return {};
    }
    const TnRegistroExecucao& r = registros.last();
    return QStringLiteral("Último backup: ") + DataHora(r.Inicio) + QStringLiteral(" — ") +
           r.TextoResultado();
}

QString AvisoAgendaAtrasada(const TnTarefaAgendada& tarefa,
                            const QList<TnRegistroExecucao>& registros, const QDateTime& agora) {
    if (registros.isEmpty()) {
        return {};
    }
    const QDateTime devido = UltimoHorario(tarefa, agora.addSecs(-2 * 3600));
    if (!devido.isValid()) {
        return {};
    }
    const TnRegistroExecucao* sucesso = nullptr;
    for (const TnRegistroExecucao& r : registros) {
        if (r.Sucesso() && (sucesso == nullptr || r.Inicio > sucesso->Inicio)) {
            sucesso = &r;
        }
    }
    // With no success at all, the job has been failing since its first run
    // on record.
    const QDateTime desde = sucesso != nullptr ? sucesso->Inicio : registros.first().Inicio;
    // A few minutes of slack for a clock that was set a little off.
    if (desde.addSecs(5 * 60) >= devido) {
        return {};
    }
    return QStringLiteral("O backup agendado não é concluído desde ") + DataHora(desde) +
           QStringLiteral(".");
}

} // namespace tn::tornivo
