#pragma once
// The scheduled run of a job in the system's scheduler (the user's crontab
// here), by job name. The scheduler in use is the port's (Agendador()), so
// tests point these functions at a throwaway user's crontab.
//
// A job name given with ".job" at its end (the Windows scheduler's file
// name) means the same job without it.

#include "shared/platform/TnAgendador.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

class QWidget;

namespace tn::tornivo {

class TnDialogos;

// Trigger kinds a job may be created with: every N days (data: a 16-bit
// days interval) or on chosen days of every N weeks (data: a 16-bit weeks
// interval, then the 16-bit day mask, Sunday = bit 0). Only an interval of 1
// can be kept by the scheduler here.
inline constexpr std::uint32_t GatilhoDiario = 1;
inline constexpr std::uint32_t GatilhoSemanal = 2;

// Creates the job: it runs aplicativo with parametros (a command-line text)
// in pasta, from inicio's time of day on the days of the trigger, keeping
// its output in arquivoLog (appended). With mostrarPaginas the user edits
// it at once (EditarTarefa). Raises tn::TnErro on any failure; a job that
// fails before being stored leaves nothing behind.
void AgendarTarefa(const QString& nome, const QString& pasta, const QString& aplicativo,
                   const QString& parametros, const QString& comentario, const QDateTime& inicio,
                   std::uint32_t tipoGatilho, const std::uint8_t* dadosGatilho, bool mostrarPaginas,
                   const QString& arquivoLog, TnDialogos& dialogos, QWidget* pai = nullptr);

// Lets the user change the job's time, days and comment, and stores them
// when confirmed. Raises tn::TnErro when the job is not there, cannot be
// edited here, or cannot be stored.
void EditarTarefa(const QString& nome, TnDialogos& dialogos, QWidget* pai = nullptr);

// The job of that name (ignoring case), or nothing. Raises tn::TnErro when the
// scheduler cannot be read.
std::optional<TnTarefaAgendada> LocalizarTarefa(const QString& nome);

bool TarefaExiste(const QString& nome);

// Deletes the job; reports nothing (a deletion that failed shows when the
// job is created again).
void ExcluirTarefa(const QString& nome);

// The program the scheduled run starts: this executable, unless a test has
// named another (empty restores it).
QString ProgramaAgendado();
void DefinirProgramaAgendado(const QString& programa);

} // namespace tn::tornivo
