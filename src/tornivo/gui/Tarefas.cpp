/*
 * Translates between the window's requests and the system scheduler: names lose their ".job",
 * trigger bytes become a set of days, and a parameter text becomes an argument list. Creation
 * checks the trigger and the log before it stores the job, then may pass straight on to editing,
 * which reads the job back from the scheduler. Editing and the existence test share one lookup by
 * name. Failures travel as TnErro, except in deletion, which logs them. The only state kept here
 * is the program name, under a mutex.
 */
#include "tornivo/gui/Tarefas.h"

#include "shared/programa/TnErro.h"
#include "tornivo/core/inicio/ParametrosTarefa.h"
#include "tornivo/gui/LogGui.h"
#include "tornivo/gui/TnDialogos.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace tn::tornivo {

namespace {

std::mutex gTrava;
QString gPrograma;

// Removes one suffix in any letter case: "Noite.JOB" becomes "Noite", and a name without it comes
// back unchanged.
QString SemSufixo(const QString& nome) {
    if (nome.endsWith(QLatin1String(".job"), Qt::CaseInsensitive)) {
        return nome.left(nome.size() - 4);
    }
    return nome;
}

// Reads a 16-bit value with its low byte first, whatever the machine's byte order: 2C 01 gives
// 300.
std::uint16_t Palavra(const std::uint8_t* dados, int i) {
    return static_cast<std::uint16_t>(dados[i] | (dados[i + 1] << 8));
}

TnDiasSemana DiasDoGatilho(std::uint32_t tipo, const std::uint8_t* dados) {
    // Without data the interval is 0, which neither kind accepts, so the weekly test stops before
    // it reads dados.
    const std::uint16_t intervalo = dados != nullptr ? Palavra(dados, 0) : 0;
    if (tipo == GatilhoDiario && intervalo == 1) {
        return TodosOsDias;
    }
    if (tipo == GatilhoSemanal && intervalo == 1 && (Palavra(dados, 2) & TodosOsDias) != 0) {
        return static_cast<TnDiasSemana>(Palavra(dados, 2) & TodosOsDias);
    }
    throw TnErro(
        QStringLiteral("O agendador do sistema só executa tarefas todos os dias ou em dias "
                       "da semana escolhidos, a cada semana."));
}

// The run appends to its log at night; a log that cannot be written would
// keep the shell from starting the backup at all, so it is checked now.
// True when the log was made here (and is to go if the job is not stored).
bool PrepararLog(const QString& arquivoLog) {
    if (arquivoLog.isEmpty()) {
        return false;
    }
    // Asked before the open below, which creates a missing file.
    const bool novo = !QFileInfo::exists(arquivoLog);
    QFile f(arquivoLog);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        throw TnErro(QStringLiteral("Não é possível gravar o registro da tarefa em \"%1\": %2. O "
                                    "agendamento não foi criado.")
                         .arg(arquivoLog, f.errorString()));
    }
    return novo;
}

// What the scheduler did besides (the job's entry in another scheduler
// removed) is told, not only logged: the user may have set that one up.
void MostrarNota(TnDialogos& dialogos, QWidget* pai) {
    // Refers to the scheduler's latest operation, so this is called right after Criar or Alterar.
    const QString nota = Agendador().UltimaNota();
    if (!nota.isEmpty()) {
        qCInfo(LogGui).noquote() << nota;
        dialogos.Mensagem(pai, QString(), nota);
    }
}

} // namespace

QString ProgramaAgendado() {
    {
        std::lock_guard<std::mutex> l(gTrava);
        if (!gPrograma.isEmpty()) {
            return gPrograma;
        }
    }
    // An empty gPrograma means that no other program was named.
    return QCoreApplication::applicationFilePath();
}

void DefinirProgramaAgendado(const QString& programa) {
    std::lock_guard<std::mutex> l(gTrava);
    gPrograma = programa;
}

void AgendarTarefa(const QString& nome, const QString& pasta, const QString& aplicativo,
                   const QString& parametros, const QString& comentario, const QDateTime& inicio,
                   std::uint32_t tipoGatilho, const std::uint8_t* dadosGatilho, bool mostrarPaginas,
                   const QString& arquivoLog, TnDialogos& dialogos, QWidget* pai) {
    TnTarefaAgendada t;
    t.Nome = SemSufixo(nome);
    t.Comentario = comentario;
    t.Pasta = pasta;
    t.Aplicativo = aplicativo;
    t.Argumentos = DividirParametros(parametros);
    t.ArquivoLog = arquivoLog;
    t.Hora = inicio.time().hour();
    t.Minuto = inicio.time().minute();
    // Comes before the log is touched, so a refused trigger leaves no new file behind.
    t.Dias = DiasDoGatilho(tipoGatilho, dadosGatilho);
    const bool logNovo = PrepararLog(arquivoLog);
    try {
        Agendador().Criar(t);
    } catch (...) {
        // A log that was there before may hold the output of earlier runs and stays.
        if (logNovo) {
            QFile::remove(arquivoLog);
        }
        throw;
    }
    MostrarNota(dialogos, pai);
    // The job is already stored by now: cancelling the dialog, or an error in it, does not take it
    // back.
    if (mostrarPaginas) {
        EditarTarefa(t.Nome, dialogos, pai);
    }
}

void EditarTarefa(const QString& nome, TnDialogos& dialogos, QWidget* pai) {
    std::optional<TnTarefaAgendada> tarefa = LocalizarTarefa(nome);
    if (!tarefa) {
        throw TnErro(
            QStringLiteral("O agendamento \"%1\" não foi encontrado.").arg(SemSufixo(nome)));
    }
    if (!tarefa->AgendaSimples) {
        throw TnErro(QStringLiteral("O horário do agendamento \"%1\" foi mudado fora do Tornivo de "
                                    "um jeito que esta janela não sabe mostrar. Para refazê-lo, "
                                    "responda Não e depois Sim (recriar).")
                         .arg(tarefa->Nome));
    }
    // The dialog changes this local copy; the scheduler hears of it only after confirmation.
    if (dialogos.EditarAgendamento(pai, *tarefa)) {
        Agendador().Alterar(*tarefa);
        MostrarNota(dialogos, pai);
    }
}

std::optional<TnTarefaAgendada> LocalizarTarefa(const QString& nome) {
    const QString procurado = SemSufixo(nome);
    for (const TnTarefaAgendada& t : Agendador().Listar()) {
        // Compares without regard to case and returns the first match as a copy.
        if (t.Nome.compare(procurado, Qt::CaseInsensitive) == 0) {
            return t;
        }
    }
    return std::nullopt;
}

bool TarefaExiste(const QString& nome) {
    return LocalizarTarefa(nome).has_value();
}

void ExcluirTarefa(const QString& nome) {
    try {
        Agendador().Excluir(SemSufixo(nome));
    } catch (const TnErro& e) {
        // The creation that follows fails on the job still there and says so.
        qCWarning(LogGui).noquote()
            << "o agendamento" << nome << "não foi excluído:" << e.Mensagem();
    }
}

} // namespace tn::tornivo
