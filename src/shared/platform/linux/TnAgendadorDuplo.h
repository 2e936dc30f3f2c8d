#pragma once
// The system's scheduler of a Linux user: the user's systemd timers where a
// user instance of systemd runs, cron otherwise. Which one is in use is
// asked at every operation (a desktop session has systemd, the same user
// over ssh or in a container may not), and the jobs of both are listed, so
// a job scheduled earlier through the other one is never invisible nor
// scheduled twice: creating or editing a job through the one in use
// removes its entry in the other and says so (UltimaNota).

#include "shared/platform/TnAgendador.h"

#include <functional>

namespace tn {

class TnAgendadorDuplo : public TnAgendador {
public:
    // systemdEmUso: whether the user's systemd takes the jobs now.
    TnAgendadorDuplo(TnAgendador& systemd, TnAgendador& cron, std::function<bool()> systemdEmUso);

    // The jobs of the one in use first, then those of the other (one that
    // cannot be read while the other is in use, such as cron without its
    // package, adds none).
    QList<TnTarefaAgendada> Listar() override;
    void Criar(const TnTarefaAgendada& tarefa) override;
    // The job is edited where it is stored: in the one in use when it is
    // there (its entry in the other then goes), else in the other.
    void Alterar(const TnTarefaAgendada& tarefa) override;
    // From both.
    void Excluir(const QString& nome) override;
    QString Comando(const TnTarefaAgendada& tarefa) const override;
    QString Descricao() const override;
    QString Explicacao() const override;
    QString UltimaNota() const override { return FNota; }

private:
    TnAgendador& EmUso() const;
    TnAgendador& Outro() const;
    static bool Tem(TnAgendador& agendador, const QString& nome, bool ignorarFalha);
    // Removes nome from the scheduler not in use, with the note.
    void TirarDoOutro(const QString& nome);

    TnAgendador& FSystemd;
    TnAgendador& FCron;
    std::function<bool()> FSystemdEmUso;
    QString FNota;
};

} // namespace tn
