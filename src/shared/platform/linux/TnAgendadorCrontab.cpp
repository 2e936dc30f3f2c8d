/*
 * Keeps scheduled jobs as tagged lines of a user's crontab, driving the crontab command as a child
 * process. Executar starts that process and reports the outcome in a TnSaida instead of throwing,
 * so Ler and Gravar each decide which results count as success and turn the rest into a TnErro
 * worded by Descrever. A change reads the raw lines, finds its own through NossaLinha, edits the
 * list in memory and passes the whole list to Gravar. Nothing is cached between operations.
 */
#include "shared/platform/linux/TnAgendadorCrontab.h"

#include "shared/platform/linux/TnLinhaCrontab.h"
#include "shared/programa/TnErro.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace tn {

namespace {

// Also limits the wait after a kill, so a hung crontab can hold the caller for about 10 + 30 + 10
// seconds.
constexpr int EsperaInicioMs = 10000;
constexpr int EsperaFimMs = 30000;

// "a\nb\n" splits into "a", "b" and "", and comes back as two lines; blank lines in the middle
// stay. Empty content gives an empty list.
QList<QByteArray> Linhas(const QByteArray& conteudo) {
    QList<QByteArray> linhas = conteudo.split('\n');
    // The final line break ends the last line rather than starting another.
    if (!linhas.isEmpty() && linhas.last().isEmpty()) {
        linhas.removeLast();
    }
    return linhas;
}

// Our job on a crontab line. A line that is not valid UTF-8 is never taken
// for ours, so rewriting our line can never alter bytes of someone else's.
std::optional<TnLinhaCrontab> NossaLinha(const QByteArray& bytes) {
    const QString texto = QString::fromUtf8(bytes);
    // fromUtf8 puts a replacement character where bytes are malformed, so such a line no longer
    // encodes back to the same bytes.
    if (texto.toUtf8() != bytes) {
        return std::nullopt;
    }
    return LerLinhaCrontab(texto);
}

bool MesmoNome(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

TnAgendadorCrontab::TnAgendadorCrontab(QString programa, QString usuario)
    : FPrograma(std::move(programa)), FUsuario(std::move(usuario)) {}

TnAgendadorCrontab::TnSaida TnAgendadorCrontab::Executar(const QStringList& argumentos,
                                                         const QByteArray& entrada) const {
    TnSaida s;
    QProcess p;
    // setProcessEnvironment replaces the whole environment, so the copy starts from the current
    // one to keep PATH and the rest.
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // crontab's own words decide whether there is no crontab at all, so they
    // must not come translated.
    ambiente.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p.setProcessEnvironment(ambiente);
    QStringList args;
    if (!FUsuario.isEmpty()) {
        args << QStringLiteral("-u") << FUsuario;
    }
    args << argumentos;
    p.start(FPrograma, args);
    // On this exit both flags stay false and codigo stays -1; only motivo is filled.
    if (!p.waitForStarted(EsperaInicioMs)) {
        s.motivo = p.errorString();
        return s;
    }
    s.iniciou = true;
    if (!entrada.isEmpty()) {
        p.write(entrada);
    }
    // "crontab -" reads until end of input, so without this it would wait until the time limit.
    // Data already queued by write is still delivered first.
    p.closeWriteChannel();
    if (!p.waitForFinished(EsperaFimMs)) {
        // The second wait collects the killed child before p is destroyed. terminou stays false,
        // so the callers' tests of codigo are not reached.
        p.kill();
        p.waitForFinished(EsperaInicioMs);
        s.motivo = QStringLiteral("não respondeu em %1 segundos").arg(EsperaFimMs / 1000);
        return s;
    }
    s.terminou = true;
    // After a crash the exit code means nothing, so -1 stands in and cannot pass for the 0 of
    // success.
    s.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.saida = p.readAllStandardOutput();
    s.erro = p.readAllStandardError();
    return s;
}

// Follows the stages of Executar: motivo is set only when the process did not start or did not end
// in time. After a normal end the command's own error text is preferred, and the exit code is the
// last resort.
QString TnAgendadorCrontab::Descrever(const TnSaida& s) const {
    if (!s.iniciou) {
        return QStringLiteral("o programa \"%1\" não pôde ser executado (%2). Verifique se o "
                              "pacote cron está instalado.")
            .arg(FPrograma, s.motivo);
    }
    if (!s.terminou) {
        return QStringLiteral("o programa \"%1\" %2.").arg(FPrograma, s.motivo);
    }
    const QString erro = QString::fromLocal8Bit(s.erro).trimmed();
    if (!erro.isEmpty()) {
        return erro;
    }
    return QStringLiteral("\"%1\" terminou com o código %2.").arg(FPrograma).arg(s.codigo);
}

QByteArray TnAgendadorCrontab::Ler() {
    const TnSaida s = Executar({QStringLiteral("-l")});
    if (s.terminou && s.codigo == 0) {
        return s.saida;
    }
    // A user without a crontab makes "-l" fail, which is an ordinary empty result here. Any other
    // failure throws, because a caller that took it for empty would then write back a crontab
    // without the user's other lines.
    if (s.terminou && s.codigo != 0 && s.erro.startsWith("no crontab for")) {
        return {};
    }
    throw TnErro(
        QStringLiteral("Não foi possível ler o agendamento do cron: %1").arg(Descrever(s)));
}

// Replaces the whole crontab, so linhas must hold every line that is to survive, not just ours.
void TnAgendadorCrontab::Gravar(const QList<QByteArray>& linhas) {
    if (linhas.isEmpty()) {
        // Nothing is left: the user had no crontab before our job.
        const TnSaida s = Executar({QStringLiteral("-r")});
        // A crontab that is already gone is the wanted end state, so that error counts as success.
        if (s.terminou && (s.codigo == 0 || s.erro.startsWith("no crontab for"))) {
            return;
        }
        throw TnErro(
            QStringLiteral("Não foi possível gravar o agendamento no cron: %1").arg(Descrever(s)));
    }
    // join puts breaks only between lines, and cron wants one after the last entry too: "a" and
    // "b" become "a\nb\n".
    QByteArray conteudo = linhas.join('\n');
    conteudo += '\n';
    const TnSaida s = Executar({QStringLiteral("-")}, conteudo);
    if (s.terminou && s.codigo == 0) {
        return;
    }
    throw TnErro(
        QStringLiteral("Não foi possível gravar o agendamento no cron: %1").arg(Descrever(s)));
}

// The index counts all raw lines, including those that are not ours, so the caller can replace
// that entry in place. With duplicates the first one wins.
qsizetype TnAgendadorCrontab::LinhaDaTarefa(const QList<QByteArray>& linhas, const QString& nome) {
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const std::optional<TnLinhaCrontab> l = NossaLinha(linhas[i]);
        if (l && MesmoNome(l->Tarefa.Nome, nome)) {
            return i;
        }
    }
    return -1;
}

QList<TnTarefaAgendada> TnAgendadorCrontab::Listar() {
    QList<TnTarefaAgendada> r;
    for (const QByteArray& linha : Linhas(Ler())) {
        if (const std::optional<TnLinhaCrontab> l = NossaLinha(linha)) {
            r.append(l->Tarefa);
        }
    }
    return r;
}

void TnAgendadorCrontab::Criar(const TnTarefaAgendada& tarefa) {
    if (tarefa.Aplicativo.isEmpty()) {
        throw TnErro(
            QStringLiteral("O agendamento \"%1\" não tem programa a executar.").arg(tarefa.Nome));
    }
    // The line is built before the crontab is read: a job that cannot be
    // written is refused without touching anything.
    const QString linha = MontarLinhaCrontab(tarefa, EscaparCron(ComandoShell(tarefa)));
    QList<QByteArray> linhas = Linhas(Ler());
    if (LinhaDaTarefa(linhas, tarefa.Nome) >= 0) {
        throw TnErro(QStringLiteral("O agendamento \"%1\" já existe.").arg(tarefa.Nome));
    }
    linhas.append(linha.toUtf8());
    Gravar(linhas);
}

void TnAgendadorCrontab::Alterar(const TnTarefaAgendada& tarefa) {
    QList<QByteArray> linhas = Linhas(Ler());
    const qsizetype i = LinhaDaTarefa(linhas, tarefa.Nome);
    if (i < 0) {
        throw TnErro(QStringLiteral("O agendamento \"%1\" não foi encontrado.").arg(tarefa.Nome));
    }
    // Safe to dereference: LinhaDaTarefa returns only indexes whose line NossaLinha could read.
    const TnLinhaCrontab atual = *NossaLinha(linhas[i]);
    TnTarefaAgendada nova = tarefa;
    // The match ignores case, so the stored spelling is kept: editing "DIARIO" leaves a job stored
    // as "Diario" under that name.
    nova.Nome = atual.Tarefa.Nome;
    // The command comes from the stored line, not from tarefa, and goes back without another pass
    // through EscaparCron, which Criar applies when the line is first made.
    linhas[i] = MontarLinhaCrontab(nova, atual.ComandoBruto).toUtf8();
    Gravar(linhas);
}

void TnAgendadorCrontab::Excluir(const QString& nome) {
    QList<QByteArray> linhas = Linhas(Ler());
    const qsizetype antes = linhas.size();
    // A line copied by hand under the same name goes too, so that a job
    // created again afterwards is the only one of its name.
    linhas.removeIf([&](const QByteArray& linha) {
        const std::optional<TnLinhaCrontab> l = NossaLinha(linha);
        return l && MesmoNome(l->Tarefa.Nome, nome);
    });
    // An unknown name is not an error, and the crontab is then not rewritten.
    if (linhas.size() != antes) {
        Gravar(linhas);
    }
}

QString TnAgendadorCrontab::Comando(const TnTarefaAgendada& tarefa) const {
    return ComandoShell(tarefa);
}

QString TnAgendadorCrontab::Descricao() const {
    return QStringLiteral("cron (crontab do usuário)");
}

QString TnAgendadorCrontab::Explicacao() const {
    return QStringLiteral(
        "O agendador executa este comando nos dias marcados, sem tela: o backup "
        "roda sem janelas e o que ele informar fica no arquivo de registro (.log) "
        "ao lado do arquivo de configuração.");
}

// Name of the effective user, or empty when it cannot be found. getpwuid_r returns 0 with a null
// result when the user has no entry, hence the separate test. pw_name points into buffer, so it is
// copied into a QString before buffer goes away.
QString UsuarioAtual() {
    passwd registro{};
    passwd* achado = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(geteuid(), &registro, buffer.data(), buffer.size(), &achado) != 0 ||
        achado == nullptr || achado->pw_name == nullptr) {
        return {};
    }
    return QString::fromLocal8Bit(achado->pw_name).left(256);
}

} // namespace tn
