// The button "&Agendar tarefa" against the real crontab command,
// on a throwaway user's crontab: create, find, edit, recreate, the questions
// and their answers, unsaved jobs, two files of one name, failures, the
// editor dialog, and the stored line run the way cron runs it.

#include "fixtures/TestEnv.h"
#include "fixtures/UsuarioTeste.h"
#include "shared/platform/linux/TnAgendadorCrontab.h"
#include "shared/platform/linux/TnAgendadorDuplo.h"
#include "shared/platform/linux/TnAgendadorSystemd.h"
#include "shared/programa/Programa.h"
#include "tornivo/gui/JanelaTeste.h"
#include "tornivo/gui/Tarefas.h"
#include "tornivo/gui/TnDialogosQt.h"
#include "tornivo/gui/TnfrmTarefa.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tn;
using namespace tn::tornivo;

namespace {

// Both texts carry the prefix under which DialogosRoteiro records them: "pergunta3" for
// Yes/No/Cancel, "pergunta" for Yes/No. They are compared letter by letter, so they have to follow
// the window's own wording.
const QString Existe =
    QStringLiteral("pergunta3: O agendamento \"diario\" já existe.\r\nDejeja altear?");
const QString Recriar =
    QStringLiteral("pergunta: O agendamento \"diario\" já existe.\r\nDejeja Recriar?");

// Puts the crontab of a throwaway user behind the global scheduler and keeps program, jobs and
// logs below a temporary folder. Members are destroyed in reverse order, so the scheduler goes
// before the user it works for.
struct Agendar : ::testing::Test {
    tnt::UsuarioTeste usuario;
    std::unique_ptr<TnAgendadorCrontab> agendador;
    tnt::PastaTemporaria pasta;
    std::shared_ptr<tnt::DialogosRoteiro> dialogos = std::make_shared<tnt::DialogosRoteiro>();

    void SetUp() override {
        TN_REQUIRE(usuario.Valido(), usuario.Motivo().toStdString());
        // Built only after the user proved valid, since it takes its crontab program and name from
        // there.
        agendador = std::make_unique<TnAgendadorCrontab>(usuario.ProgramaCrontab(), usuario.Nome());
        DefinirAgendador(agendador.get());
        DefinirProgramaAgendado(Programa());
        DefinirPastaPrograma(pasta.Caminho());
    }
    void TearDown() override {
        // These settings are global and would otherwise carry over into the next test; agendador
        // itself is only destroyed after this.
        DefinirAgendador(nullptr);
        DefinirProgramaAgendado(QString());
        DefinirPastaPrograma(QString());
    }

    // Only a path, with no program behind it. The space in it, as in the job's folder, shows
    // whether the scheduled command quotes its paths.
    QString Programa() const { return pasta.Arquivo(QStringLiteral("opt dir/tornivo")); }
    // The file is called diario.tnv in whichever folder, and the job takes its name from that, so
    // the jobs of these tests are all "diario".
    QString Arquivo(const char* pastaJob = "Backup dir") const {
        return pasta.Arquivo(QString::fromUtf8(pastaJob) + QStringLiteral("/diario.tnv"));
    }

    // A window on a job saved by the window itself, so nothing is pending.
    std::unique_ptr<TnfrmBackup> Abrir(const QString& arquivo) {
        QDir().mkpath(QFileInfo(arquivo).path());
        auto j = tnt::AbrirJanela({arquivo}, dialogos);
        j->GravarConfiguracao(arquivo);
        // Start-up and saving may have left entries; the tests compare the whole list from here
        // on.
        dialogos->Vistos.clear();
        return j;
    }
    QString Crontab() const { return QString::fromUtf8(usuario.Crontab()); }
};

} // namespace

TEST_F(Agendar, FirstClickSavesPendingEditsCreatesTheDailyJobAndShowsIt) {
    const QString arquivo = Arquivo();
    auto j = Abrir(arquivo);
    j->CheckBoxRestore->setChecked(true);
    ASSERT_TRUE(j->FChanged());
    dialogos->Respostas = {true, true}; // save, over the same file
    TnTarefaAgendada mostrada;
    // The editor is cancelled, yet the job stays: it was created before the editor opened, and the
    // false only leaves its time and days as they were.
    dialogos->Agendamento = [&](TnTarefaAgendada& t) {
        mostrada = t;
        return false;
    };
    j->ButtonAgendar->click();

    EXPECT_EQ(dialogos->Vistos,
              (QStringList{QStringLiteral("mensagem: É necessário Salvar antes de agendar."),
                           QStringLiteral("pergunta: Gravar Origem/Destino?\n") + arquivo,
                           QStringLiteral("pergunta: Sobrescrever arquivo?\n") + arquivo,
                           QStringLiteral("agendamento: diario")}));
    EXPECT_FALSE(j->FChanged());
    const QString p = pasta.Caminho();
    // arg() puts the folder in at every %1. The /restore comes from the box ticked above, and the
    // umask keeps the files of the run to their owner. The text after "echo" is left open here.
    const QString comando =
        QStringLiteral("umask 077; if [ -x '%1/opt dir/tornivo' ]; then cd '%1/opt dir/' "
                       "&& '%1/opt dir/tornivo' '%1/Backup dir/diario.tnv' "
                       "/auto /restore >>'%1/Backup dir/diario.log' 2>&1; "
                       "else echo ")
            .arg(p);
    EXPECT_TRUE(mostrada.Comando.startsWith(comando)) << mostrada.Comando.toStdString();
    EXPECT_EQ(mostrada.Hora, 12);
    EXPECT_EQ(mostrada.Minuto, 10);
    EXPECT_EQ(mostrada.Dias, TodosOsDias);
    EXPECT_EQ(mostrada.Comentario, QStringLiteral("backup mirvane"));
    // Cron wants the minute before the hour, so 12:10 is "10 12", and all days become a star. The
    // comparison covers the whole crontab, so nothing else may stand in it.
    EXPECT_EQ(Crontab(), QStringLiteral("10 12 * * * ") + mostrada.Comando +
                             QStringLiteral(" # tornivo: diario / backup mirvane\n"));
    // No run has happened yet: the scheduling itself creates the log.
    EXPECT_TRUE(QFileInfo(pasta.Arquivo(QStringLiteral("Backup dir/diario.log"))).isFile());
}

TEST_F(Agendar, SecondClickAsksAndEachAnswerDoesWhatItSays) {
    const QString arquivo = Arquivo();
    auto j = Abrir(arquivo);
    // With no Agendamento set the editor counts as cancelled, which still leaves the new job in
    // the crontab.
    j->ButtonAgendar->click();
    // The lookup takes the name in capitals and with ".job" as well as the plain "diario" below.
    ASSERT_TRUE(TarefaExiste(QStringLiteral("DIARIO.job")));
    // Changed by hand since, so a recreation shows.
    TnTarefaAgendada mudada = *LocalizarTarefa(QStringLiteral("diario"));
    mudada.Hora = 5;
    agendador->Alterar(mudada);
    const QString mudado = Crontab();
    ASSERT_TRUE(mudado.startsWith(QStringLiteral("10 5 * * * ")));

    struct Caso {
        const char* nome;
        std::deque<TnResposta> respostas3;
        std::deque<bool> respostas;
        QStringList vistos;
        bool editorConfirma; // the editor changes the time and days to 22:30, Mon Wed Fri
        const char* inicio;  // how the line starts afterwards
    };
    // The cases share one crontab and their order matters: the first two must leave the line at
    // 5:10, the third edits it to 22:30, and the last recreates it at 12:10.
    const Caso casos[] = {
        {"cancel", {TnResposta::Cancelar}, {}, {Existe}, true, "10 5 * * * "},
        {"no, then no", {TnResposta::Nao}, {false}, {Existe, Recriar}, true, "10 5 * * * "},
        {"yes edits the job",
         {TnResposta::Sim},
         {},
         {Existe, "agendamento: diario"},
         true,
         "30 22 * * 1,3,5 "},
        {"no, then yes recreates it",
         {TnResposta::Nao},
         {true},
         {Existe, Recriar, "agendamento: diario"},
         false,
         "10 12 * * * "},
    };
    for (const Caso& c : casos) {
        dialogos->Vistos.clear();
        dialogos->Respostas3 = c.respostas3;
        dialogos->Respostas = c.respostas;
        // The time is changed even when the answer is false. In the last case these changes must
        // be thrown away, which is why the line starts at 12:10 and not at 22:30.
        dialogos->Agendamento = [&c](TnTarefaAgendada& t) {
            t.Hora = 22;
            t.Minuto = 30;
            // Bit 0 is Sunday, so 0x2A (binary 101010) sets bits 1, 3 and 5, which cron writes as
            // 1,3,5.
            t.Dias = 0x2A;
            return c.editorConfirma;
        };
        j->ButtonAgendar->click();
        EXPECT_EQ(dialogos->Vistos, c.vistos) << c.nome;
        const QString agora = Crontab();
        // One line break means one entry: editing and recreating replace the old line and do not
        // add a second.
        EXPECT_EQ(agora.count(QLatin1Char('\n')), 1) << c.nome << agora.toStdString();
        EXPECT_TRUE(agora.startsWith(QString::fromUtf8(c.inicio))) << c.nome << agora.toStdString();
        // Nothing stands between /auto and the log here, because the restore box was not ticked in
        // this test.
        EXPECT_TRUE(agora.contains(QStringLiteral("' /auto >>'") + pasta.Caminho() +
                                   QStringLiteral("/Backup dir/diario.log' 2>&1; else ")))
            << c.nome << agora.toStdString();
        EXPECT_TRUE(agora.endsWith(QStringLiteral("; fi # tornivo: diario / backup mirvane\n")))
            << c.nome << agora.toStdString();
        // Made into std::string because comparing the char pointers would compare addresses.
        if (std::string(c.nome) == "cancel" || std::string(c.nome) == "no, then no") {
            EXPECT_EQ(agora, mudado) << c.nome;
        }
    }
}

// The job in the crontab while the user's systemd is in use: the button
// finds it (it is not scheduled a second time), and a job left in both by an
// earlier version keeps only systemd's entry once edited, which the window
// says.
TEST_F(Agendar, AJobInCronIsFoundWhileSystemdIsInUseAndEditingItLeavesOneEntry) {
    // A systemctl that accepts every command and does nothing, so no systemd is touched and only
    // the files in the temporary folder count.
    const QString systemctl =
        pasta.Escrever(QStringLiteral("bin/systemctl"), "#!/bin/sh\nexit 0\n");
    // Without the right to execute, the script could not be started.
    QFile::setPermissions(systemctl, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TnAgendadorSystemd systemd(pasta.Arquivo(QStringLiteral("systemd/user")), systemctl);
    // The function tells the pair that systemd is in use, whatever runs on this machine.
    TnAgendadorDuplo duplo(systemd, *agendador, [] { return true; });
    const QString arquivo = Arquivo();
    auto j = Abrir(arquivo);
    j->ButtonAgendar->click(); // through cron, as before systemd ran
    ASSERT_TRUE(Crontab().contains(QStringLiteral("# tornivo: diario")));
    DefinirAgendador(&duplo);

    dialogos->Vistos.clear();
    dialogos->Respostas3 = {TnResposta::Cancelar};
    j->ButtonAgendar->click();
    EXPECT_EQ(dialogos->Vistos, QStringList{Existe});
    // Cancelling must not have put the job into systemd as well.
    EXPECT_TRUE(systemd.Listar().isEmpty());

    TnTarefaAgendada duplicada;
    duplicada.Nome = QStringLiteral("diario");
    duplicada.Aplicativo = Programa();
    duplicada.Argumentos = {arquivo, QStringLiteral("/auto")};
    // Now the same name stands in cron and in systemd, the state the edit below has to clear up.
    systemd.Criar(duplicada);
    dialogos->Vistos.clear();
    dialogos->Respostas3 = {TnResposta::Sim};
    dialogos->Agendamento = [](TnTarefaAgendada& t) {
        t.Hora = 22;
        return true;
    };
    j->ButtonAgendar->click();
    // The question, the editor and then the message about the cron entry. The ASSERT keeps at(2)
    // below within the list.
    ASSERT_EQ(dialogos->Vistos.size(), 3) << dialogos->Vistos.join('\n').toStdString();
    EXPECT_TRUE(dialogos->Vistos.at(2).startsWith(
        QStringLiteral("mensagem: O agendamento \"diario\" que estava em cron")))
        << dialogos->Vistos.at(2).toStdString();
    EXPECT_FALSE(Crontab().contains(QStringLiteral("# tornivo:")));
    // The pair lists both schedulers, so a single entry with the new hour shows that the edit
    // reached the one that was kept.
    ASSERT_EQ(duplo.Listar().size(), 1);
    EXPECT_EQ(duplo.Listar().first().Hora, 22);
}

TEST_F(Agendar, UnsavedJobNeverReachesTheScheduler) {
    // A job that was never written, and one with edits the user will not save.
    const QString novo = Arquivo("novo");
    // Opened without Abrir, which would save the file and so spoil the case.
    auto j = tnt::AbrirJanela({novo}, dialogos);
    dialogos->Vistos.clear();
    dialogos->Respostas = {false};
    j->ButtonAgendar->click();
    // The No ends it: neither the question about overwriting nor the editor follows.
    EXPECT_EQ(dialogos->Vistos,
              (QStringList{QStringLiteral("mensagem: É necessário Salvar antes de agendar."),
                           QStringLiteral("pergunta: Gravar Origem/Destino?\n") + novo}));

    auto k = Abrir(Arquivo());
    k->EditMascara->setText(QStringLiteral("outra"));
    dialogos->Respostas = {false};
    k->ButtonAgendar->click();
    // Starts as true so that only the call can turn it to false. There must be no crontab at all,
    // not merely an empty one.
    bool existe = true;
    usuario.Crontab(&existe);
    EXPECT_FALSE(existe);
    // The log is made when a job is scheduled, so its absence shows that the click stopped before
    // that.
    EXPECT_FALSE(QFileInfo::exists(pasta.Arquivo(QStringLiteral("Backup dir/diario.log"))));
}

TEST_F(Agendar, TwoSettingsFilesOfOneNameShareTheJob) {
    auto a = Abrir(Arquivo("a"));
    a->ButtonAgendar->click();
    // Opening the second window also clears the record, so the editor shown for the first job does
    // not appear below.
    auto b = Abrir(Arquivo("b"));
    dialogos->Respostas3 = {TnResposta::Cancelar};
    b->ButtonAgendar->click();
    EXPECT_EQ(dialogos->Vistos, QStringList{Existe});
    const QString linha = Crontab();
    // After the Cancel the shared job still runs the first file; the second was not put in its
    // place.
    EXPECT_TRUE(linha.contains(Arquivo("a"))) << linha.toStdString();
    EXPECT_FALSE(linha.contains(Arquivo("b"))) << linha.toStdString();
}

TEST_F(Agendar, SchedulerThatCannotBeReadIsAnErrorAndNothingIsLeft) {
    TnAgendadorCrontab quebrado(pasta.Arquivo(QStringLiteral("sem-crontab")));
    // Replaces the working scheduler of SetUp with one whose program the test never creates.
    DefinirAgendador(&quebrado);
    auto j = Abrir(Arquivo());
    j->ButtonAgendar->click();
    // Exactly one error: the click must stop at the first failure and not go on to create the job.
    ASSERT_EQ(dialogos->Erros().size(), 1) << dialogos->Vistos.join('|').toStdString();
    EXPECT_TRUE(dialogos->Erros()[0].startsWith(
        QStringLiteral("Não foi possível ler o agendamento do cron: ")));
    EXPECT_TRUE(j->isVisible());
    // Not even the log may be left behind for a job that was not scheduled.
    EXPECT_FALSE(QFileInfo::exists(pasta.Arquivo(QStringLiteral("Backup dir/diario.log"))));
}

TEST_F(Agendar, EditorDialogShowsTheJobAndGivesBackTimeAndDays) {
    TnTarefaAgendada t;
    t.Nome = QStringLiteral("diario");
    t.Comentario = QStringLiteral("backup mirvane");
    t.Comando = QStringLiteral("cd /opt/tornivo/ && /opt/tornivo/tornivo '/b/diario.tnv' /auto");
    for (const bool confirmar : {true, false}) {
        QString comando, usuarioVisto;
        // Starts as true, so the check after the dialog also fails if the function below never
        // ran.
        bool okSemDias = true;
        // Runs while EditarAgendamento is still in its modal loop. The dialog may be gone
        // afterwards, so what is checked later is copied into the variables outside.
        tnt::QuandoAbrir<TnfrmTarefa>([&](TnfrmTarefa* d) {
            comando = d->MemoComando->toPlainText();
            usuarioVisto = d->LabelUsuario->text();
            EXPECT_EQ(d->TimeEditHorario->time(), QTime(12, 10));
            for (QCheckBox* c : d->CheckBoxDias) {
                EXPECT_TRUE(c->isChecked());
                c->setChecked(false);
            }
            // Read at the moment when all days are cleared; ticking the weekdays below makes the
            // job valid again before OK is clicked.
            okSemDias = d->ButtonOk->isEnabled();
            d->TimeEditHorario->setTime(QTime(23, 45));
            // Box 0 is Sunday, so 1 to 5 are Monday to Friday: bits 2 + 4 + 8 + 16 + 32 = 62,
            // which is 0x3E.
            for (int dia = 1; dia <= 5; ++dia) {
                d->CheckBoxDias[static_cast<size_t>(dia)]->setChecked(true);
            }
            (confirmar ? d->ButtonOk : d->ButtonCancelar)->click();
        });
        TnTarefaAgendada editada = t;
        EXPECT_EQ(TnDialogosQt().EditarAgendamento(nullptr, editada), confirmar);
        EXPECT_EQ(comando, t.Comando);
        EXPECT_EQ(usuarioVisto, UsuarioAtual());
        EXPECT_FALSE(okSemDias) << "a job on no day at all";
        if (confirmar) {
            EXPECT_EQ(editada.Hora, 23);
            EXPECT_EQ(editada.Minuto, 45);
            EXPECT_EQ(editada.Dias, 0x3E);
            EXPECT_EQ(editada.Comando, t.Comando);
        } else {
            // The fields of the dialog were changed in this round too; Cancel must leave every
            // part of the job alone.
            EXPECT_EQ(editada, t);
        }
    }
}

// What cron will do at 12:10: the stored line, run by /bin/sh in cron's
// bare environment, starts the real program with no display on the saved
// job; it leaves each run in the job's log and nothing for cron to mail.
TEST_F(Agendar, StoredLineRunsTornivoWithoutDisplayAndLeavesItsLog) {
    // Overrides the path set by SetUp, which has no program behind it; the button below writes
    // this one into the line.
    DefinirProgramaAgendado(QStringLiteral(TN_TORNIVO_EXE));
    const QString arquivo = Arquivo();
    auto j = Abrir(arquivo);
    // The scheduled runs are real: they back up a folder of the test's own,
    // never the built-in folders at the root of the machine.
    pasta.Escrever(QStringLiteral("dados/a.txt"), "a");
    j->MemoBackup->setPlainText(pasta.Caminho() + QStringLiteral("/dados/"));
    j->EditDestino->setPlainText(pasta.Caminho() + QStringLiteral("/bk/"));
    // Saved again so that the click finds nothing pending. Otherwise it would ask to save, get No
    // from the empty queue and schedule nothing.
    j->GravarConfiguracao(arquivo);
    j->ButtonAgendar->click();
    ASSERT_TRUE(dialogos->Erros().isEmpty()) << dialogos->Erros().join('|').toStdString();
    const QString comando = tnt::ComandoComoCron(Crontab());
    QList<int> codigos;
    // Two runs, to see that the second adds to the log and does not overwrite the first.
    for (int vez = 0; vez < 2; ++vez) {
        QString saida;
        codigos << tnt::ExecutarComoCron(comando, &saida);
        // The line sends output and errors to the log, so anything that arrives here slipped past
        // the redirection.
        EXPECT_TRUE(saida.isEmpty()) << "cron would mail: " << saida.toStdString();
    }
    const QString log =
        QString::fromUtf8(tnt::LerArquivo(pasta.Arquivo(QStringLiteral("Backup dir/diario.log"))));
    const QStringList linhas = log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList inicios, fins;
    for (const QString& l : linhas) {
        if (l.startsWith(QLatin1String("==== ")) &&
            l.contains(QStringLiteral("início do backup"))) {
            inicios << l;
        }
        if (l.startsWith(QLatin1String("==== ")) && l.contains(QStringLiteral("Tornivo: fim"))) {
            fins << l;
        }
    }
    // Both lists are read by index below, so their sizes have to be certain first.
    ASSERT_EQ(inicios.size(), 2) << log.toStdString();
    ASSERT_EQ(fins.size(), 2) << log.toStdString();
    for (int vez = 0; vez < 2; ++vez) {
        EXPECT_TRUE(inicios[vez].endsWith(QStringLiteral("agendado de ") + arquivo))
            << inicios[vez].toStdString();
        // The exit code itself is left open; it only has to be the same in the log as the one the
        // shell returned for that run.
        EXPECT_TRUE(fins[vez].contains(QStringLiteral("código %1 (").arg(codigos[vez])))
            << fins[vez].toStdString();
    }
    // The log begins with a heading and ends with a closing line, so no stray output stands before
    // the first run or after the last.
    EXPECT_TRUE(linhas.constFirst().startsWith(QLatin1String("==== ")));
    EXPECT_TRUE(linhas.constLast().contains(QStringLiteral("Tornivo: fim")));
}
