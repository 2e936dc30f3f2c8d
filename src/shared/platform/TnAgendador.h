#pragma once
// Port: the system's scheduler of daily jobs. The program keeps no record of
// its jobs; it recognises them by name alone (the settings file's name),
// compared ignoring case. Here the jobs are lines of the user's crontab; a
// Windows Task Scheduler implementation can sit beside it.
//
// Every operation runs the scheduler's own tools and blocks until they end;
// a scheduler that cannot be read or written raises tn::TnErro with a
// Portuguese message that says why, and changes nothing.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace tn {

// Days of the week a job runs: bit 0 is Sunday, bit 6 Saturday.
using TnDiasSemana = std::uint8_t;
inline constexpr TnDiasSemana TodosOsDias = 0x7F;

struct TnTarefaAgendada {
    // The job's name, without any ".job" suffix.
    QString Nome;
    QString Comentario;

    // What the job runs, used when it is created: the working folder, the
    // program with its arguments (each one whole, no shell word splitting)
    // and the file that keeps the run's output, appended run after run
    // (empty: the scheduler's default, mail for cron).
    QString Pasta;
    QString Aplicativo;
    QStringList Argumentos;
    QString ArquivoLog;

    // When: at Hora:Minuto local time on every day in Dias.
    int Hora = 12;
    int Minuto = 10;
    TnDiasSemana Dias = TodosOsDias;

    // Set when the job is read back: the command the scheduler will run, as
    // it stands in the scheduler (it may have been edited by hand).
    QString Comando;
    // False when the schedule was changed outside the program into one the
    // fields above cannot say (every hour, a day of the month): such a job
    // can be found and deleted but not edited here.
    bool AgendaSimples = true;

    bool operator==(const TnTarefaAgendada&) const = default;
};

class TnAgendador {
public:
    virtual ~TnAgendador() = default;

    // Every job of this program, in the scheduler's order; jobs of anyone
    // else are never shown, changed or lost.
    virtual QList<TnTarefaAgendada> Listar() = 0;

    // Stores a new job. A job of the same name (ignoring case) already there,
    // an invalid name or schedule, or a refusing scheduler raise, and then
    // nothing is stored.
    virtual void Criar(const TnTarefaAgendada& tarefa) = 0;

    // Gives the stored job of tarefa.Nome the schedule (hour, minute, days)
    // and the comment of tarefa; what it runs stays as it is stored.
    virtual void Alterar(const TnTarefaAgendada& tarefa) = 0;

    // Removes the job of that name; raises when the scheduler refuses.
    // A job that is not there is no error.
    virtual void Excluir(const QString& nome) = 0;

    // The command the scheduler would run for tarefa if it were created now,
    // as it is shown to the user.
    virtual QString Comando(const TnTarefaAgendada& tarefa) const = 0;

    // Which scheduler this is, in the user's words, for the dialog; and how
    // its runs are seen afterwards (where their output goes, what it needs).
    virtual QString Descricao() const { return {}; }
    virtual QString Explicacao() const { return {}; }

    // What the last Criar, Alterar or Excluir did beyond what was asked (a
    // job's entry in another scheduler removed), for the user; empty when
    // nothing.
    virtual QString UltimaNota() const { return {}; }
};

// The scheduler in use: the system's, for the logged-on user, unless a test
// has set another.
TnAgendador& Agendador();

// Replaces the scheduler in use (not owned); nullptr restores the system's.
void DefinirAgendador(TnAgendador* agendador);

// The system's scheduler for the logged-on user.
TnAgendador& AgendadorSistema();

// The logged-on user's name (at most 256 characters), empty when it cannot
// be read.
QString UsuarioAtual();

// "Dom", "Seg", ... the days of dias joined by ", "; "todos os dias" for all.
QString TextoDias(TnDiasSemana dias);

} // namespace tn
