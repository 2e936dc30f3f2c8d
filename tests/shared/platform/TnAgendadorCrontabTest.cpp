// The crontab scheduler against the real crontab command, on the crontab of
// a throwaway user (never the crontab of whoever runs the tests).

#include "shared/platform/linux/TnAgendadorCrontab.h"

#include "fixtures/ProcessoServidor.h"
#include "fixtures/TestEnv.h"
#include "fixtures/UsuarioTeste.h"
#include "shared/platform/linux/TnLinhaCrontab.h"
#include "shared/programa/TnErro.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tn;
using tnt::PastaTemporaria;
using tnt::UsuarioTeste;

namespace {

// Lines of other people that every change must leave exactly as they are:
// comments, a variable, jobs with cron's escapes, a job that merely mentions
// our tag in a quoted text, bytes that are not UTF-8, a blank line.
const QByteArray Alheias = "# m h  dom mon dow   command\n"
                           "MAILTO=\"\"\n"
                           "*/5 * * * * date +\\%H:\\%M >>/tmp/relogio.txt\n"
                           "\n"
                           "0 3 * * 1 echo '# tornivo: diario / backup mirvane'\n"
                           "30 2 * * * /usr/bin/limpar \xe7\xe3o\t# caf\xe9\n";

// Stores, lists, edits and deletes jobs in a throwaway user's crontab, then reads and builds
// single lines without any crontab. A job made here passes through Criar and becomes one line that
// ends in a tag with its name; Listar, Alterar and Excluir find it again by that tag. The schedule
// is left at the type's defaults, 12:10 on every day, and later expectations rely on that.
TnTarefaAgendada Tarefa(const QString& nome) {
    TnTarefaAgendada t;
    t.Nome = nome;
    t.Comentario = QStringLiteral("backup mirvane");
    t.Pasta = QStringLiteral("/opt/tornivo/");
    t.Aplicativo = QStringLiteral("/opt/tornivo/tornivo");
    t.Argumentos = {QStringLiteral("/home/ana/Backup/%1.tnv").arg(nome), QStringLiteral("/auto")};
    t.ArquivoLog = QStringLiteral("/home/ana/Backup/%1.log").arg(nome);
    return t;
}

// Ties the scheduler to the throwaway user's crontab program and name. It is built in SetUp, after
// the user has proved usable, and it is declared after FUsuario so that it is destroyed first.
class CrontabScheduler : public ::testing::Test {
protected:
    void SetUp() override {
        TN_REQUIRE(FUsuario.Valido(), FUsuario.Motivo().toStdString());
        FAgendador =
            std::make_unique<TnAgendadorCrontab>(FUsuario.ProgramaCrontab(), FUsuario.Nome());
    }

    UsuarioTeste FUsuario;
    std::unique_ptr<TnAgendadorCrontab> FAgendador;
};

} // namespace

TEST_F(CrontabScheduler, CreateFindEditDeleteKeepsEveryForeignLine) {
    ASSERT_TRUE(FUsuario.Instalar(Alheias)) << FUsuario.Motivo().toStdString();
    // Alheias holds our tag inside a quoted echo text, where the shell sees no comment.
    EXPECT_TRUE(FAgendador->Listar().isEmpty()) << "a quoted mention of the tag is not a job";

    FAgendador->Criar(Tarefa(QStringLiteral("diario")));
    const QByteArray criado = FUsuario.Crontab();
    // An assertion that stops the test, because the comparison below cuts the foreign lines off by
    // their length.
    ASSERT_TRUE(criado.startsWith(Alheias)) << criado.toStdString();
    // The program is looked for first: a schedule left behind by a removed
    // package writes one sentence to the log instead of failing in cron.
    const QByteArray comando =
        "umask 077; if [ -x /opt/tornivo/tornivo ]; then cd /opt/tornivo/ && /opt/tornivo/tornivo "
        "/home/ana/Backup/diario.tnv /auto >>/home/ana/Backup/diario.log 2>&1; else echo 'O "
        "programa /opt/tornivo/tornivo não existe mais: o backup agendado \"diario\" não foi "
        "feito. Para remover o agendamento, apague com crontab -e a linha que termina em \"# "
        "tornivo: diario ...\".' | { cat 2>/dev/null >>/home/ana/Backup/diario.log || logger -t "
        "tornivo; }; fi # tornivo: diario / backup mirvane\n";
    // Cron puts the minute first, so 12:10 becomes "10 12"; all seven days become a single
    // asterisk.
    EXPECT_EQ(criado.mid(Alheias.size()), "10 12 * * * " + comando);

    QList<TnTarefaAgendada> lista = FAgendador->Listar();
    ASSERT_EQ(lista.size(), 1);
    EXPECT_EQ(lista[0].Nome, QStringLiteral("diario"));
    EXPECT_EQ(lista[0].Comentario, QStringLiteral("backup mirvane"));
    EXPECT_EQ(lista[0].Hora, 12);
    EXPECT_EQ(lista[0].Minuto, 10);
    EXPECT_EQ(lista[0].Dias, TodosOsDias);
    EXPECT_TRUE(lista[0].AgendaSimples);
    // The listed command equals what the scheduler would build afresh for the same job, so storing
    // and reading back loses nothing.
    EXPECT_EQ(lista[0].Comando, FAgendador->Comando(Tarefa(QStringLiteral("diario"))));

    TnTarefaAgendada editada = lista[0];
    editada.Nome = QStringLiteral("DIARIO"); // names are matched ignoring case
    editada.Hora = 23;
    editada.Minuto = 5;
    // Bit 0 is Sunday, so 0x3E (binary 0111110) sets bits 1 to 5, written to cron as 1,2,3,4,5.
    editada.Dias = 0x3E; // Monday to Friday
    // What it runs is not the editor's business: the stored command stays.
    editada.Argumentos = {QStringLiteral("/outro.tnv")};
    FAgendador->Alterar(editada);
    const QByteArray alterado = FUsuario.Crontab();
    ASSERT_TRUE(alterado.startsWith(Alheias));
    // Only the five time fields differ. The rest of the line is the old text, tag included, so
    // neither the new spelling of the name nor the new argument reaches the crontab.
    EXPECT_EQ(alterado.mid(Alheias.size()), "5 23 * * 1,2,3,4,5 " + comando);
    lista = FAgendador->Listar();
    ASSERT_EQ(lista.size(), 1);
    EXPECT_EQ(lista[0].Nome, QStringLiteral("diario"));
    EXPECT_EQ(lista[0].Dias, 0x3E);

    FAgendador->Excluir(QStringLiteral("Diario"));
    // Byte for byte, including the bytes that are not UTF-8: a trip through a Unicode string would
    // change them.
    EXPECT_EQ(FUsuario.Crontab(), Alheias);
}

TEST_F(CrontabScheduler, SecondJobOfTheSameNameIsRefusedAndNothingChanges) {
    FAgendador->Criar(Tarefa(QStringLiteral("diario")));
    FAgendador->Criar(Tarefa(QStringLiteral("semanal")));
    // Snapshot of both stored jobs, to prove that the refusal happens before any write.
    const QByteArray antes = FUsuario.Crontab();
    try {
        // Differs from the stored name only in case, and the message quotes the spelling that was
        // asked for.
        FAgendador->Criar(Tarefa(QStringLiteral("Diario")));
        FAIL() << "a second job of the same name was stored";
    } catch (const TnErro& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("O agendamento \"Diario\" já existe."));
    }
    EXPECT_EQ(FUsuario.Crontab(), antes);
    EXPECT_EQ(FAgendador->Listar().size(), 2);
}

TEST_F(CrontabScheduler, DeletingTheOnlyJobLeavesNoCrontabAndMissingJobsAreNoError) {
    // No crontab has been installed at this point, and deleting must not create an empty one.
    FAgendador->Excluir(QStringLiteral("nenhum"));
    // Starts as true so that the false expected below has to come from the call.
    bool existe = true;
    FUsuario.Crontab(&existe);
    EXPECT_FALSE(existe);

    FAgendador->Criar(Tarefa(QStringLiteral("diario")));
    // An unknown name is no error and leaves the other job alone.
    FAgendador->Excluir(QStringLiteral("outro"));
    EXPECT_EQ(FAgendador->Listar().size(), 1);
    // With its last line gone the crontab itself is removed, not kept as an empty file.
    FAgendador->Excluir(QStringLiteral("diario"));
    FUsuario.Crontab(&existe);
    EXPECT_FALSE(existe);
    // Editing differs from deleting here: a job that is not there is an error.
    EXPECT_THROW(FAgendador->Alterar(Tarefa(QStringLiteral("diario"))), TnErro);
}

TEST_F(CrontabScheduler, HandEditedScheduleIsListedAndDeletedButNotEdited) {
    // Every half hour from 8 to 18 does not fit into one hour and one minute, so the job is listed
    // with AgendaSimples false. Its command and name can still be read.
    ASSERT_TRUE(FUsuario.Instalar(Alheias + "*/30 8-18 * * * /x # tornivo: diario / backup\n"));
    const QList<TnTarefaAgendada> lista = FAgendador->Listar();
    ASSERT_EQ(lista.size(), 1);
    EXPECT_FALSE(lista[0].AgendaSimples);
    EXPECT_EQ(lista[0].Comando, QStringLiteral("/x"));
    // Deleting needs only the tag, so it works on a schedule that the program cannot express.
    FAgendador->Excluir(QStringLiteral("diario"));
    EXPECT_EQ(FUsuario.Crontab(), Alheias);
}

TEST_F(CrontabScheduler, CommandTooLongForCronIsRefusedBeforeAnythingIsWritten) {
    ASSERT_TRUE(FUsuario.Instalar(Alheias));
    TnTarefaAgendada t = Tarefa(QStringLiteral("diario"));
    // This argument alone has 3 + 990 + 4 = 997 characters. With the schedule, the program and the
    // tag around it, the line is well past the 999 named in the message.
    t.Argumentos[0] = QStringLiteral("/b/") + QString(990, QLatin1Char('x')) + ".tnv";
    try {
        FAgendador->Criar(t);
        FAIL() << "an over-long line was accepted";
    } catch (const TnErro& e) {
        EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("no máximo 999"))) << e.what();
    }
    EXPECT_EQ(FUsuario.Crontab(), Alheias);
}

// The line as cron runs it: cron's escapes undone as crontab(5) describes
// them, then /bin/sh in cron's bare environment. Every argument must reach
// the program whole, in the working folder, with its output in the log.
TEST_F(CrontabScheduler, StoredLineRunsTheProgramWithEveryArgumentWhole) {
    PastaTemporaria pasta;
    // The path itself has a space and quotes. The script prints its working folder, then each
    // argument in brackets, then one line on stderr, so a split, lost or altered argument shows up
    // in the log.
    const QString programa = pasta.Escrever(
        QStringLiteral("bin dir/programa 'x'"),
        "#!/bin/sh\necho \"pasta=$(pwd)\"\nfor a in \"$@\"; do printf 'arg=[%s]\\n' \"$a\"; done\n"
        "echo aviso >&2\n");
    QFile::setPermissions(programa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TnTarefaAgendada t;
    // The name goes into both the sentence for a removed program and the tag, so it carries a
    // percent sign, a backslash, quotes, a non-ASCII letter and a trailing space through both.
    t.Nome = QStringLiteral("100% \\ \"x\" é ");
    t.Pasta = pasta.Caminho() + QStringLiteral("/bin dir/");
    t.Aplicativo = programa;
    // Each piece would change if left unquoted: the apostrophe ends a quoted text, $HOME and the
    // backticks expand, an empty argument disappears and #c starts a comment. The percent sign is
    // special to cron itself. The \\n is a backslash and a letter, not a line break.
    const QStringList argumentos = {QStringLiteral("/b/it's 100% $HOME `id` \\n \"q\".tnv"),
                                    QStringLiteral("/auto"), QString(), QStringLiteral("#c")};
    t.Argumentos = argumentos;
    t.ArquivoLog = pasta.Caminho() + QStringLiteral("/a b %.log");
    FAgendador->Criar(t);

    const QString crontab = QString::fromUtf8(FUsuario.Crontab());
    // One line break means one job line; a second would be read by cron as another entry.
    ASSERT_EQ(crontab.count(QLatin1Char('\n')), 1);
    const QString comando = tnt::ComandoComoCron(crontab);
    // Run twice to show that the log is appended to: the expected text below is one run's output
    // doubled.
    for (int vez = 0; vez < 2; ++vez) {
        QString saida;
        ASSERT_EQ(tnt::ExecutarComoCron(comando, &saida), 0) << saida.toStdString();
        EXPECT_TRUE(saida.isEmpty()) << "cron would mail: " << saida.toStdString();
    }
    // The job's folder is given with a final slash, but pwd prints it without one.
    QString uma = QStringLiteral("pasta=") + pasta.Caminho() + QStringLiteral("/bin dir\n");
    for (const QString& a : argumentos) {
        uma += QStringLiteral("arg=[") + a + QStringLiteral("]\n");
    }
    // Comes from stderr, so it is in the log only if both streams are redirected there.
    uma += QStringLiteral("aviso\n");
    EXPECT_EQ(QString::fromUtf8(tnt::LerArquivo(t.ArquivoLog)), uma + uma);
    // The log holds what the run says about the business's data: private,
    // whatever umask cron hands its commands.
    EXPECT_EQ(QFileInfo(t.ArquivoLog).permissions() &
                  ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
              QFileDevice::Permissions());

    const QList<TnTarefaAgendada> lista = FAgendador->Listar();
    ASSERT_EQ(lista.size(), 1);
    EXPECT_EQ(lista[0].Nome, t.Nome);
    // The listed command is the text after cron's escapes are undone, up to the tag, not the raw
    // text of the crontab.
    EXPECT_EQ(lista[0].Comando, comando.left(comando.indexOf(QLatin1String(" # tornivo: "))));
}

// The package was removed and its schedule stayed: each day the line adds one
// sentence to the job's log, says nothing to cron's mail and runs nothing.
TEST_F(CrontabScheduler, LineOfARemovedProgramOnlyLeavesASentenceInTheLog) {
    PastaTemporaria pasta;
    TnTarefaAgendada t = Tarefa(QStringLiteral("diario"));
    t.Pasta = pasta.Caminho() + QStringLiteral("/opt/tornivo/");
    // Only the path is set and no program is written there, so the line's -x test fails and its
    // else branch runs.
    t.Aplicativo = t.Pasta + QStringLiteral("tornivo");
    t.ArquivoLog = pasta.Caminho() + QStringLiteral("/diario.log");
    FAgendador->Criar(t);
    const QString comando = tnt::ComandoComoCron(QString::fromUtf8(FUsuario.Crontab()));
    QString saida;
    ASSERT_EQ(tnt::ExecutarComoCron(comando, &saida), 0) << saida.toStdString();
    EXPECT_TRUE(saida.isEmpty()) << "cron would mail: " << saida.toStdString();
    const QString log = QString::fromUtf8(tnt::LerArquivo(t.ArquivoLog));
    // The whole log is compared, so a shell error next to the sentence would fail the test as
    // well.
    EXPECT_EQ(log, QStringLiteral("O programa %1 não existe mais: o backup agendado \"diario\" "
                                  "não foi feito. Para remover o agendamento, apague com crontab "
                                  "-e a linha que termina em \"# tornivo: diario ...\".\n")
                       .arg(t.Aplicativo));
    // With the job's folder gone too, the sentence goes to the system log
    // and cron still mails nothing.
    t.ArquivoLog = pasta.Caminho() + QStringLiteral("/sumiu/diario.log");
    // The log path is part of the stored command, which Alterar keeps, so the job is deleted and
    // created again.
    FAgendador->Excluir(t.Nome);
    FAgendador->Criar(t);
    saida.clear();
    EXPECT_EQ(
        tnt::ExecutarComoCron(tnt::ComandoComoCron(QString::fromUtf8(FUsuario.Crontab())), &saida),
        0);
    EXPECT_TRUE(saida.isEmpty()) << "cron would mail: " << saida.toStdString();
}

TEST(UnusableCrontab, UnreadableOrUnwritableCrontabIsAClearErrorAndNothingIsWritten) {
    PastaTemporaria pasta;
    const QString gravado = pasta.Arquivo(QStringLiteral("gravado"));
    // Writes a shell script that plays the crontab command and returns its path. Each call
    // replaces the script before, so a scheduler must be done with one before the next is made.
    const auto falso = [&](const QByteArray& corpo) {
        const QString p = pasta.Escrever(QStringLiteral("crontab-falso"), "#!/bin/sh\n" + corpo);
        QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return p;
    };
    struct Caso {
        const char* nome;
        QByteArray corpo;
        const char* mensagem;
    };
    // Exit code 1 has two meanings when reading. "no crontab for x" counts as an empty crontab, so
    // the second case gets as far as the write; other text is a failure to read. The start of each
    // expected message tells which step failed, and the rest is what the command wrote on stderr.
    const Caso casos[] = {
        {"read refused", "echo 'crontab: cannot open spool: Permission denied' >&2\nexit 1\n",
         "Não foi possível ler o agendamento do cron: crontab: cannot open spool: Permission "
         "denied"},
        {"write refused",
         "[ \"$1\" = -l ] && { echo 'no crontab for x' >&2; exit 1; }\ncat >" + gravado.toUtf8() +
             "\necho 'You (x) are not allowed to use this program' >&2\nexit 1\n",
         "Não foi possível gravar o agendamento no cron: You (x) are not allowed to use this "
         "program"},
    };
    for (const Caso& c : casos) {
        TnAgendadorCrontab agendador(falso(c.corpo));
        try {
            agendador.Criar(Tarefa(QStringLiteral("diario")));
            ADD_FAILURE() << c.nome << ": no error";
        } catch (const TnErro& e) {
            EXPECT_EQ(e.Mensagem(), QString::fromUtf8(c.mensagem)) << c.nome;
        }
    }

    // The command itself is absent here, so there is no stderr text to quote and the message names
    // the cron package instead.
    TnAgendadorCrontab ausente(pasta.Arquivo(QStringLiteral("nao-existe")));
    try {
        ausente.Listar();
        ADD_FAILURE() << "a missing crontab command gave no error";
    } catch (const TnErro& e) {
        EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Não foi possível ler o agendamento")));
        EXPECT_TRUE(e.Mensagem().contains(QLatin1String("pacote cron")));
    }
}

TEST(CrontabLine, OnlyOurTaggedLinesAreReadWithTheirSchedule) {
    // When nossa is false the remaining values are not looked at, and hora, minuto and dias are
    // compared only when simples is true.
    struct Caso {
        const char* linha;
        bool nossa;
        const char* nome;
        int hora, minuto, dias;
        bool simples;
    };
    // Days are bits with Sunday as bit 0, and cron's 7 is Sunday too: 5-7 gives 0x20 + 0x40 + 0x01
    // = 0x61. One space before the slash belongs to the separator, so "a b  /" names the job "a b
    // " with one space kept. A day of the month, @daily or hour 25 leaves the job ours but not
    // simple. A hash that is quoted, escaped or behind a bare percent sign starts no shell
    // comment, so those lines are foreign.
    const Caso casos[] = {
        {"10 12 * * * /t # tornivo: diario / backup mirvane", true, "diario", 12, 10, 0x7F, true},
        {"  0 7 * * 1-5 /t\t# tornivo: a b  /", true, "a b ", 7, 0, 0x3E, true},
        {"0 7 * * 5-7 /t # tornivo: x", true, "x", 7, 0, 0x61, true},
        {"0 7 * * sun,Sat /t # tornivo: x /", true, "x", 7, 0, 0x41, true},
        {"0 7 * * 7 /t # tornivo: 50\\% /", true, "50%", 7, 0, 0x01, true},
        {"0 7 1 * * /t # tornivo: x /", true, "x", 12, 10, 0x7F, false},
        {"@daily /t # tornivo: x /", true, "x", 12, 10, 0x7F, false},
        {"0 25 * * * /t # tornivo: x /", true, "x", 12, 10, 0x7F, false},
        {"# 10 12 * * * /t # tornivo: x /", false, "", 0, 0, 0, false},
        {"MAILTO=a # tornivo: x", false, "", 0, 0, 0, false},
        {"0 7 * * * echo '# tornivo: x /'", false, "", 0, 0, 0, false},
        {"0 7 * * * echo \"# tornivo: x /\"", false, "", 0, 0, 0, false},
        {"0 7 * * * echo \\# tornivo: x /", false, "", 0, 0, 0, false},
        {"0 7 * * * echo a%# tornivo: x /", false, "", 0, 0, 0, false},
        {"0 7 * * * /t # outro: x", false, "", 0, 0, 0, false},
    };
    for (const Caso& c : casos) {
        const std::optional<TnLinhaCrontab> l = LerLinhaCrontab(QString::fromUtf8(c.linha));
        // Stops at a wrong verdict, since the checks below read the optional.
        ASSERT_EQ(l.has_value(), c.nossa) << c.linha;
        if (!l) {
            continue;
        }
        EXPECT_EQ(l->Tarefa.Nome, QString::fromUtf8(c.nome)) << c.linha;
        EXPECT_EQ(l->Tarefa.AgendaSimples, c.simples) << c.linha;
        EXPECT_EQ(l->Tarefa.Comando, QStringLiteral("/t")) << c.linha;
        if (c.simples) {
            EXPECT_EQ(l->Tarefa.Hora, c.hora) << c.linha;
            EXPECT_EQ(l->Tarefa.Minuto, c.minuto) << c.linha;
            EXPECT_EQ(l->Tarefa.Dias, c.dias) << c.linha;
        }
    }
}

TEST(CrontabLine, BadNamesAndSchedulesAreRefused) {
    TnTarefaAgendada t = Tarefa(QStringLiteral("diario"));
    const auto recusa = [&](const TnTarefaAgendada& x) {
        EXPECT_THROW(MontarLinhaCrontab(x, QStringLiteral("/t")), TnErro) << x.Nome.toStdString();
    };
    // The slash separates name from comment in the tag, and a line break would split the crontab
    // line; a blank name would leave nothing to find the job by.
    for (const char* nome : {"", "  ", "a/b", "a\nb", "a\rb"}) {
        TnTarefaAgendada x = t;
        x.Nome = QString::fromUtf8(nome);
        recusa(x);
    }
    // Each refusal starts again from the valid job, so exactly one field is wrong at a time.
    TnTarefaAgendada x = t;
    x.Dias = 0;
    recusa(x);
    x = t;
    // One past the last hour, 23; the minute below is one under the first.
    x.Hora = 24;
    recusa(x);
    x = t;
    x.Minuto = -1;
    recusa(x);
    // A break in the command is refused, because flattening it would change what runs. In the
    // comment below it is replaced without an error.
    EXPECT_THROW(MontarLinhaCrontab(t, QStringLiteral("/t\n* * * * * /mal")), TnErro);
    // A line break in the comment must not start a line of its own.
    x = t;
    x.Comentario = QStringLiteral("a\n* * * * * /mal");
    EXPECT_FALSE(MontarLinhaCrontab(x, QStringLiteral("/t")).contains(QLatin1Char('\n')));
}
