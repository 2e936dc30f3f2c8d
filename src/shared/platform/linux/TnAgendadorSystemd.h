#pragma once
// The scheduler as timers of the user's own systemd instance: one service
// and one timer per job under ~/.config/systemd/user/ (XDG_CONFIG_HOME
// respected), named tornivo-<job>. Unlike cron, a run missed while the
// machine was off happens at the next boot (Persistent=true), and the run's
// output goes to the journal (journalctl --user -t tornivo).
//
// The job's name, comment and schedule live in the timer file itself; the
// program keeps no other record. A unit edited by hand into a schedule the
// dialog cannot say is listed and can be deleted, not edited.

#include "shared/platform/TnAgendador.h"

#include <QString>

namespace tn {

class TnAgendadorSystemd : public TnAgendador {
public:
    // pasta: the folder of the user's units; systemctl: the command that
    // reloads and enables them ("systemctl --user ...").
    explicit TnAgendadorSystemd(QString pasta = PastaUnidadesUsuario(),
                                QString systemctl = QStringLiteral("systemctl"));

    QList<TnTarefaAgendada> Listar() override;
    void Criar(const TnTarefaAgendada& tarefa) override;
    void Alterar(const TnTarefaAgendada& tarefa) override;
    void Excluir(const QString& nome) override;
    QString Comando(const TnTarefaAgendada& tarefa) const override;
    QString Descricao() const override;
    QString Explicacao() const override;

    // ~/.config/systemd/user, or $XDG_CONFIG_HOME/systemd/user.
    static QString PastaUnidadesUsuario();
    // The user has a running systemd instance to give the timers to.
    static bool Disponivel(const QString& systemctl = QStringLiteral("systemctl"));

    // "tornivo-<name>", the name escaped as systemd escapes unit names.
    static QString NomeUnidade(const QString& nome);
    // The calendar expression of the job's time and days.
    static QString Calendario(int hora, int minuto, TnDiasSemana dias);
    // The two unit files of a job. Raise tn::TnErro for a name or a schedule
    // that cannot be written.
    static QString TextoServico(const TnTarefaAgendada& tarefa);
    static QString TextoTimer(const TnTarefaAgendada& tarefa);

private:
    void Systemctl(const QStringList& argumentos) const;
    void GravarUnidade(const QString& nome, const QString& texto) const;

    QString FPasta;
    QString FSystemctl;
};

} // namespace tn
