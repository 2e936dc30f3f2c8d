/*
 * Keeps each scheduled job as a pair of systemd user units, a oneshot service that holds the
 * command and a timer that holds the calendar. The files in FPasta are the only record: Listar
 * rebuilds the jobs from their tag line, OnCalendar and ExecStart, and the other operations look a
 * job up through it. TextoServico and TextoTimer validate and produce the text, GravarUnidade
 * stores it, and Systemctl makes systemd take up the change. The formats written here must
 * therefore stay in step with what Listar parses.
 */
#include "shared/platform/linux/TnAgendadorSystemd.h"

#include "shared/arquivo/ArquivoExclusivo.h"
#include "shared/platform/linux/TnLinhaCrontab.h"
#include "shared/programa/TnErro.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <unistd.h>

namespace tn {

namespace {

// Applies to the start and to the end of a systemctl call separately.
constexpr int EsperaMs = 30000;
// The tag line that carries the job's own name and comment in its files.
constexpr char Marca[] = "# tornivo: ";
// The index is the bit number in TnDiasSemana: Sunday is bit 0 and Saturday bit 6. Calendario and
// Listar both depend on this order.
const char* const DiasSystemd[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// A text inside a unit file's value: "%" starts a specifier there.
QString SemEspecificadores(QString texto) {
    return texto.replace(QLatin1Char('%'), QLatin1String("%%"));
}

// One word of an Exec line, always quoted: backslash and double quote
// escaped, "%" and "$" doubled so systemd takes them literally.
QString CitarExec(const QString& palavra) {
    // Escaping is done per character: 50% becomes "50%%", and a"b becomes "a\"b". The quotes keep
    // spaces inside one word and let an empty argument survive.
    QString r;
    for (const QChar c : palavra) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"')) {
            r += QLatin1Char('\\');
        }
        if (c == QLatin1Char('%') || c == QLatin1Char('$')) {
            r += c;
        }
        r += c;
    }
    return QLatin1Char('"') + r + QLatin1Char('"');
}

// Turns an ExecStart value back into readable text. The words are joined by single spaces, so
// their boundaries are lost and the result cannot be split again reliably.
QString DesfazerCitacaoExec(const QString& texto) {
    QStringList palavras;
    QString atual;
    bool dentro = false;
    bool tem = false;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (dentro) {
            // The character after a backslash is taken as it is, which keeps an escaped quote from
            // closing the word.
            if (c == QLatin1Char('\\') && i + 1 < texto.size()) {
                atual += texto[++i];
            } else if (c == QLatin1Char('"')) {
                dentro = false;
            } else if ((c == QLatin1Char('%') || c == QLatin1Char('$')) && i + 1 < texto.size() &&
                       texto[i + 1] == c) {
                atual += c;
                ++i;
            } else {
                atual += c;
            }
        } else if (c == QLatin1Char('"')) {
            dentro = true;
            // An opening quote alone makes a word, so "" counts as an empty argument while a run
            // of spaces adds none.
            tem = true;
        } else if (c.isSpace()) {
            if (tem) {
                palavras << atual;
            }
            atual.clear();
            tem = false;
        } else {
            atual += c;
            tem = true;
        }
    }
    if (tem) {
        palavras << atual;
    }
    return palavras.join(QLatin1Char(' '));
}

// Throws unless the task can be written to both files. A line break would end a value early and
// turn the rest into another line of the unit. A name with a slash is refused because Listar
// splits the tag line at " / ".
void ValidarTarefa(const TnTarefaAgendada& t) {
    const auto ruim = [](const QString& s) {
        return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
    };
    if (t.Nome.trimmed().isEmpty() || t.Nome.contains(QLatin1Char('/')) || ruim(t.Nome) ||
        ruim(t.Comentario)) {
        throw TnErro(QStringLiteral("O nome \"%1\" não serve para um agendamento.").arg(t.Nome));
    }
    if (t.Hora < 0 || t.Hora > 23 || t.Minuto < 0 || t.Minuto > 59) {
        throw TnErro(QStringLiteral("Horário inválido para o agendamento: %1:%2.")
                         .arg(t.Hora)
                         .arg(t.Minuto));
    }
    // The mask drops bits beyond the seven days, so a value with only such bits counts as no day.
    if ((t.Dias & TodosOsDias) == 0) {
        throw TnErro(QStringLiteral("Escolha ao menos um dia da semana para o agendamento."));
    }
    if (ruim(t.Aplicativo) || ruim(t.Pasta) ||
        std::any_of(t.Argumentos.cbegin(), t.Argumentos.cend(), ruim)) {
        throw TnErro(QStringLiteral("O comando do agendamento não pode conter quebras de linha."));
    }
}

QString LinhaMarca(const TnTarefaAgendada& t) {
    return QString::fromLatin1(Marca) + t.Nome + QStringLiteral(" / ") + t.Comentario;
}

// Returns the first line that begins with the key, whatever section it is in, and an empty text
// when there is none.
QString Valor(const QString& texto, const QString& chave) {
    for (const QString& linha : texto.split(QLatin1Char('\n'))) {
        if (linha.startsWith(chave + QLatin1Char('='))) {
            return linha.mid(chave.size() + 1);
        }
    }
    return {};
}

// A file that cannot be opened reads the same as an empty one.
QString Ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool MesmoNome(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

TnAgendadorSystemd::TnAgendadorSystemd(QString pasta, QString systemctl)
    : FPasta(std::move(pasta)), FSystemctl(std::move(systemctl)) {}

QString TnAgendadorSystemd::PastaUnidadesUsuario() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("systemd/user"));
}

// Judges by the printed state, not the exit code, because systemctl exits with a failure for
// "degraded" although the user instance can still run timers. A missing program or no answer in 5
// seconds counts as unavailable.
bool TnAgendadorSystemd::Disponivel(const QString& systemctl) {
    QProcess p;
    p.start(systemctl, {QStringLiteral("--user"), QStringLiteral("is-system-running")});
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    const QString estado = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return estado == QLatin1String("running") || estado == QLatin1String("degraded") ||
           estado == QLatin1String("starting");
}

QString TnAgendadorSystemd::NomeUnidade(const QString& nome) {
    // systemd's own escaping of unit names: letters, digits, ":", "_" and
    // "." stay (a leading "." does not), every other byte becomes \xNN.
    QString r = QStringLiteral("tornivo-");
    // Works on UTF-8 bytes, so an accented letter gives two escapes: "Diário 1" becomes
    // tornivo-Di\xc3\xa1rio\x201. A hyphen in the name is escaped too, as \x2d.
    const QByteArray bytes = nome.toUtf8();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const bool fica = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == ':' || c == '_' || (c == '.' && i > 0);
        r += fica ? QString(QLatin1Char(static_cast<char>(c)))
                  : QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
    }
    return r;
}

// Monday and Sunday at 2:05 (dias = 3) give "Mon,Sun *-*-* 02:05:00". With all seven days the day
// list is left out, and Listar reads its absence as every day. The two-digit padding is required
// by the pattern there.
QString TnAgendadorSystemd::Calendario(int hora, int minuto, TnDiasSemana dias) {
    QString texto;
    if ((dias & TodosOsDias) != TodosOsDias) {
        // Monday first, as systemd writes a calendar back.
        QStringList nomes;
        for (int d : {1, 2, 3, 4, 5, 6, 0}) {
            if ((dias & (1u << d)) != 0) {
                nomes << QString::fromLatin1(DiasSystemd[d]);
            }
        }
        texto = nomes.join(QLatin1Char(',')) + QLatin1Char(' ');
    }
    return texto + QStringLiteral("*-*-* %1:%2:00")
                       .arg(hora, 2, 10, QLatin1Char('0'))
                       .arg(minuto, 2, 10, QLatin1Char('0'));
}

// Throws through ValidarTarefa before building anything. Every value that comes from the task is
// escaped for its place: CitarExec for words of a command, SemEspecificadores for plain values.
QString TnAgendadorSystemd::TextoServico(const TnTarefaAgendada& t) {
    ValidarTarefa(t);
    QStringList exec{CitarExec(t.Aplicativo)};
    for (const QString& a : t.Argumentos) {
        exec << CitarExec(a);
    }
    // A schedule that outlives the package only says so in the journal,
    // once per run, and runs nothing.
    const QString aviso = QStringLiteral("O programa %1 não existe mais: o backup agendado \"%2\" "
                                         "não foi feito. Para remover o agendamento: systemctl "
                                         "--user disable --now %3.timer")
                              .arg(t.Aplicativo, t.Nome, NomeUnidade(t.Nome));
    QString texto =
        LinhaMarca(t) + QStringLiteral("\n[Unit]\nDescription=") +
        SemEspecificadores(QStringLiteral("Tornivo: backup agendado \"%1\"").arg(t.Nome)) +
        QStringLiteral("\n\n[Service]\nType=oneshot\n");
    if (!t.Pasta.isEmpty()) {
        texto +=
            QStringLiteral("WorkingDirectory=") + SemEspecificadores(t.Pasta) + QLatin1Char('\n');
    }
    // The shell receives "sh" as $0, the program as $1 and the notice as $2, so neither has to be
    // quoted inside the script. systemd reduces "$$1" to "$1" and "%%s" to "%s" before the shell
    // sees them. Exit code 1 from ExecCondition makes systemd skip ExecStart without marking the
    // service as failed.
    texto += QStringLiteral("ExecCondition=/bin/sh -c \"test -x \\\"$$1\\\" || { printf '%%s\\\\n' "
                            "\\\"$$2\\\"; exit 1; }\" sh ") +
             CitarExec(t.Aplicativo) + QLatin1Char(' ') + CitarExec(aviso) + QLatin1Char('\n');
    texto += QStringLiteral("ExecStart=") + exec.join(QLatin1Char(' ')) +
             QStringLiteral("\nSyslogIdentifier=tornivo\nStandardOutput=journal\n"
                            "StandardError=journal\n");
    return texto;
}

QString TnAgendadorSystemd::TextoTimer(const TnTarefaAgendada& t) {
    ValidarTarefa(t);
    const QString descricao =
        t.Comentario.isEmpty()
            ? QStringLiteral("Tornivo: agendamento de \"%1\"").arg(t.Nome)
            : QStringLiteral("Tornivo: agendamento de \"%1\" (%2)").arg(t.Nome, t.Comentario);
    // Persistent=true makes a run missed while the timer was inactive happen once it is active
    // again. The name after Unit= needs no SemEspecificadores, since NomeUnidade turns "%" into
    // \x25.
    return LinhaMarca(t) + QStringLiteral("\n[Unit]\nDescription=") +
           SemEspecificadores(descricao) + QStringLiteral("\n\n[Timer]\nOnCalendar=") +
           Calendario(t.Hora, t.Minuto, t.Dias) + QStringLiteral("\nPersistent=true\nUnit=") +
           NomeUnidade(t.Nome) + QStringLiteral(".service\n\n[Install]\nWantedBy=timers.target\n");
}

// motivo stays empty only on success, and that alone decides whether to throw. When systemctl
// fails without a message, the exit code fills it so the failure is not missed.
void TnAgendadorSystemd::Systemctl(const QStringList& argumentos) const {
    QProcess p;
    p.start(FSystemctl, QStringList{QStringLiteral("--user")} + argumentos);
    QString motivo;
    if (!p.waitForStarted(EsperaMs)) {
        motivo = p.errorString();
    } else if (!p.waitForFinished(EsperaMs)) {
        p.kill();
        p.waitForFinished(1000);
        motivo = QStringLiteral("não respondeu em %1 segundos").arg(EsperaMs / 1000);
    } else if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        motivo = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        if (motivo.isEmpty()) {
            motivo = QStringLiteral("terminou com o código %1").arg(p.exitCode());
        }
    }
    if (!motivo.isEmpty()) {
        throw TnErro(QStringLiteral("O systemd do usuário recusou \"systemctl --user %1\": %2")
                         .arg(argumentos.join(QLatin1Char(' ')), motivo));
    }
}

// ColocarNoLugar is called only after every byte is written; a short write counts as a failure and
// the temporary file is discarded.
void TnAgendadorSystemd::GravarUnidade(const QString& nome, const QString& texto) const {
    QString erro;
    if (!CriarPastaPrivada(FPasta, &erro)) {
        throw TnErro(erro);
    }
    TnArquivoTemporario t = CriarTemporario(FPasta + QLatin1Char('/') + nome, &erro);
    if (!t.Aberto()) {
        throw TnErro(erro);
    }
    const QByteArray dados = texto.toUtf8();
    if (::write(t.Descritor, dados.constData(), static_cast<size_t>(dados.size())) !=
        dados.size()) {
        DescartarTemporario(t);
        throw TnErro(QStringLiteral("Não foi possível gravar \"%1\".").arg(t.Final));
    }
    if (!ColocarNoLugar(t, &erro)) {
        throw TnErro(erro);
    }
}

// Reads the unit files without asking systemd, so the jobs are listed even when no user instance
// is running.
QList<TnTarefaAgendada> TnAgendadorSystemd::Listar() {
    QList<TnTarefaAgendada> r;
    const QDir pasta(FPasta);
    for (const QString& arquivo :
         pasta.entryList({QStringLiteral("tornivo-*.timer")}, QDir::Files, QDir::Name)) {
        const QString timer = Ler(pasta.filePath(arquivo));
        const QString primeira = timer.section(QLatin1Char('\n'), 0, 0);
        // A timer that matches the file name but lacks the tag is not treated as ours.
        if (!primeira.startsWith(QLatin1String(Marca))) {
            continue;
        }
        TnTarefaAgendada t;
        const QString marca = primeira.mid(qstrlen(Marca));
        // The first separator ends the name, and later ones belong to the comment: "Diario / noite
        // / casa" gives "Diario" and "noite / casa".
        const qsizetype barra = marca.indexOf(QStringLiteral(" / "));
        t.Nome = barra < 0 ? marca : marca.left(barra);
        t.Comentario = barra < 0 ? QString() : marca.mid(barra + 3);
        // Only the form the program writes can be edited here.
        static const QRegularExpression forma(
            QStringLiteral("^(?:((?:Sun|Mon|Tue|Wed|Thu|Fri|Sat)(?:,(?:Sun|Mon|Tue|Wed|Thu|Fri|"
                           "Sat))*) )?\\*-\\*-\\* (\\d\\d):(\\d\\d):00$"));
        const QRegularExpressionMatch m = forma.match(Valor(timer, QStringLiteral("OnCalendar")));
        // A calendar in another form still lists the job, but with AgendaSimples false and the
        // time and days left as they were initialised.
        t.AgendaSimples = m.hasMatch();
        if (m.hasMatch()) {
            t.Hora = m.captured(2).toInt();
            t.Minuto = m.captured(3).toInt();
            // No day list means every day. Otherwise the bits are added one by one from zero:
            // "Mon,Fri" gives 2 | 32 = 34.
            t.Dias = m.captured(1).isEmpty() ? TodosOsDias : 0;
            for (const QString& d : m.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                for (int i = 0; i < 7; ++i) {
                    if (d == QLatin1String(DiasSystemd[i])) {
                        t.Dias |= static_cast<TnDiasSemana>(1u << i);
                    }
                }
            }
        }
        // 6 is the length of ".timer". If the service file is missing, the job is listed with an
        // empty command.
        const QString servico =
            Ler(pasta.filePath(arquivo.left(arquivo.size() - 6) + QStringLiteral(".service")));
        t.Comando = DesfazerCitacaoExec(Valor(servico, QStringLiteral("ExecStart")));
        r.append(t);
    }
    return r;
}

void TnAgendadorSystemd::Criar(const TnTarefaAgendada& tarefa) {
    if (tarefa.Aplicativo.isEmpty()) {
        throw TnErro(
            QStringLiteral("O agendamento \"%1\" não tem programa a executar.").arg(tarefa.Nome));
    }
    // Both texts are made before anything is stored, so an invalid task is refused with no file
    // written.
    const QString servico = TextoServico(tarefa);
    const QString timer = TextoTimer(tarefa);
    for (const TnTarefaAgendada& t : Listar()) {
        if (MesmoNome(t.Nome, tarefa.Nome)) {
            throw TnErro(QStringLiteral("O agendamento \"%1\" já existe.").arg(tarefa.Nome));
        }
    }
    const QString unidade = NomeUnidade(tarefa.Nome);
    GravarUnidade(unidade + QStringLiteral(".service"), servico);
    GravarUnidade(unidade + QStringLiteral(".timer"), timer);
    try {
        // systemd has to reload its units before it can enable files that were just added.
        Systemctl({QStringLiteral("daemon-reload")});
        Systemctl({QStringLiteral("enable"), QStringLiteral("--now"),
                   unidade + QStringLiteral(".timer")});
    } catch (const TnErro&) {
        // A job the scheduler did not take is not left half made.
        QFile::remove(FPasta + QLatin1Char('/') + unidade + QStringLiteral(".timer"));
        QFile::remove(FPasta + QLatin1Char('/') + unidade + QStringLiteral(".service"));
        throw;
    }
}

void TnAgendadorSystemd::Alterar(const TnTarefaAgendada& tarefa) {
    for (const TnTarefaAgendada& atual : Listar()) {
        if (!MesmoNome(atual.Nome, tarefa.Nome)) {
            continue;
        }
        TnTarefaAgendada nova = tarefa;
        // The unit's file name is derived from the stored name. Another spelling, such as a
        // different case, would produce a second pair of files instead of replacing this one.
        nova.Nome = atual.Nome;
        const QString unidade = NomeUnidade(atual.Nome);
        // Only the timer is rewritten, so the schedule and comment change while the service keeps
        // the command it was created with.
        GravarUnidade(unidade + QStringLiteral(".timer"), TextoTimer(nova));
        Systemctl({QStringLiteral("daemon-reload")});
        // The reload brings in the new text, and the restart puts the timer to work with the new
        // calendar.
        Systemctl({QStringLiteral("restart"), unidade + QStringLiteral(".timer")});
        return;
    }
    throw TnErro(QStringLiteral("O agendamento \"%1\" não foi encontrado.").arg(tarefa.Nome));
}

void TnAgendadorSystemd::Excluir(const QString& nome) {
    for (const TnTarefaAgendada& atual : Listar()) {
        if (!MesmoNome(atual.Nome, nome)) {
            continue;
        }
        const QString unidade = NomeUnidade(atual.Nome);
        // Comes before the files are removed: if systemctl refuses, the exception leaves both in
        // place and the job is still listed. The final reload then makes systemd drop the removed
        // units. The loop goes on after a match, so names that differ only in case all go, and an
        // unknown name does nothing.
        Systemctl({QStringLiteral("disable"), QStringLiteral("--now"),
                   unidade + QStringLiteral(".timer")});
        QFile::remove(FPasta + QLatin1Char('/') + unidade + QStringLiteral(".timer"));
        QFile::remove(FPasta + QLatin1Char('/') + unidade + QStringLiteral(".service"));
        Systemctl({QStringLiteral("daemon-reload")});
    }
}

// Joins the words unquoted, the same readable form that Listar puts in Comando; the quoted line
// for systemd comes from TextoServico.
QString TnAgendadorSystemd::Comando(const TnTarefaAgendada& tarefa) const {
    QStringList partes{tarefa.Aplicativo};
    partes << tarefa.Argumentos;
    return partes.join(QLatin1Char(' '));
}

QString TnAgendadorSystemd::Descricao() const {
    return QStringLiteral("systemd do usuário (timer; um horário perdido com a máquina "
                          "desligada roda na próxima partida)");
}

QString TnAgendadorSystemd::Explicacao() const {
    QString texto = QStringLiteral("O systemd executa este comando nos dias marcados, sem tela; "
                                   "o que ele informar fica no registro do sistema "
                                   "(journalctl --user -t tornivo).");
    QProcess p;
    const QString usuario = UsuarioAtual();
    p.start(QStringLiteral("loginctl"), {QStringLiteral("show-user"), usuario, QStringLiteral("-p"),
                                         QStringLiteral("Linger"), QStringLiteral("--value")});
    // Without lingering, the user's systemd instance stops after the last logout and its timers
    // with it. The advice is added only on a definite "no"; if loginctl is missing, slow or fails,
    // the text goes out without it.
    if (p.waitForFinished(5000) &&
        QString::fromUtf8(p.readAllStandardOutput()).trimmed() == QLatin1String("no")) {
        texto += QStringLiteral(" Para o backup rodar também quando ninguém estiver logado, o "
                                "administrador deve executar: sudo loginctl enable-linger ") +
                 usuario;
    }
    return texto;
}

} // namespace tn
