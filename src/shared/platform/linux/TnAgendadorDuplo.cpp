/*
 * Puts two schedulers behind one interface, sending each operation to the one in use and then
 * clearing the same job from the other. EmUso calls the given function every time, so the choice
 * can differ between two calls. FNota is cleared at the start of each change and filled only when
 * TirarDoOutro removes something.
 */
#include "shared/platform/linux/TnAgendadorDuplo.h"

#include "shared/platform/linux/TnAgendadorCrontab.h"
#include "shared/platform/linux/TnAgendadorSystemd.h"
#include "shared/programa/TnErro.h"

namespace tn {

namespace {

bool MesmoNome(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

TnAgendadorDuplo::TnAgendadorDuplo(TnAgendador& systemd, TnAgendador& cron,
                                   std::function<bool()> systemdEmUso)
    : FSystemd(systemd), FCron(cron), FSystemdEmUso(std::move(systemdEmUso)) {}

TnAgendador& TnAgendadorDuplo::EmUso() const {
    return FSystemdEmUso() ? FSystemd : FCron;
}

TnAgendador& TnAgendadorDuplo::Outro() const {
    return &EmUso() == &FSystemd ? FCron : FSystemd;
}

// With ignorarFalha a scheduler that cannot be listed counts as not having the job; otherwise its
// TnErro goes on to the caller.
bool TnAgendadorDuplo::Tem(TnAgendador& agendador, const QString& nome, bool ignorarFalha) {
    try {
        const QList<TnTarefaAgendada> tarefas = agendador.Listar();
        return std::any_of(tarefas.cbegin(), tarefas.cend(),
                           [&nome](const TnTarefaAgendada& t) { return MesmoNome(t.Nome, nome); });
    } catch (const TnErro&) {
        if (!ignorarFalha) {
            throw;
        }
        return false;
    }
}

QList<TnTarefaAgendada> TnAgendadorDuplo::Listar() {
    TnAgendador& emUso = EmUso();
    QList<TnTarefaAgendada> r = emUso.Listar();
    try {
        r += Outro().Listar();
    } catch (const TnErro&) {
        // Not in use and not readable (cron without its package): it runs
        // no job of ours.
    }
    return r;
}

void TnAgendadorDuplo::TirarDoOutro(const QString& nome) {
    TnAgendador& outro = Outro();
    if (!Tem(outro, nome, true)) {
        return;
    }
    outro.Excluir(nome);
    FNota = QStringLiteral("O agendamento \"%1\" que estava em %2 foi removido de lá: agora ele "
                           "é feito por %3.")
                .arg(nome, outro.Descricao(), EmUso().Descricao());
}

void TnAgendadorDuplo::Criar(const TnTarefaAgendada& tarefa) {
    FNota.clear();
    // The new entry comes first: if this throws, the job in the other scheduler is still there.
    EmUso().Criar(tarefa);
    TirarDoOutro(tarefa.Nome);
}

void TnAgendadorDuplo::Alterar(const TnTarefaAgendada& tarefa) {
    FNota.clear();
    TnAgendador& emUso = EmUso();
    // A failed listing must throw here, or the edit would go to the other scheduler by mistake.
    if (!Tem(emUso, tarefa.Nome, false)) {
        Outro().Alterar(tarefa);
        return;
    }
    emUso.Alterar(tarefa);
    TirarDoOutro(tarefa.Nome);
}

void TnAgendadorDuplo::Excluir(const QString& nome) {
    FNota.clear();
    EmUso().Excluir(nome);
    if (Tem(Outro(), nome, true)) {
        Outro().Excluir(nome);
    }
}

QString TnAgendadorDuplo::Comando(const TnTarefaAgendada& tarefa) const {
    return EmUso().Comando(tarefa);
}

QString TnAgendadorDuplo::Descricao() const {
    return EmUso().Descricao();
}

QString TnAgendadorDuplo::Explicacao() const {
    return EmUso().Explicacao();
}

// The statics are built on first use, in this order, so both schedulers exist before duplo takes
// references to them and outlive it at exit.
TnAgendador& AgendadorSistema() {
    static TnAgendadorSystemd systemd;
    static TnAgendadorCrontab cron;
    static TnAgendadorDuplo duplo(systemd, cron, [] { return TnAgendadorSystemd::Disponivel(); });
    return duplo;
}

} // namespace tn
