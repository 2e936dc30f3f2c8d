// The user's systemd timers as the scheduler. This machine runs no user
// instance of systemd, so the unit files are checked by systemd's own
// verifier and calendar parser, and systemctl is a stand-in that records
// what it was asked.

#include "shared/platform/linux/TnAgendadorSystemd.h"

#include "fixtures/TestEnv.h"
#include "shared/programa/TnErro.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tn;
using tnt::PastaTemporaria;

namespace {

struct SaidaProcesso {
    int codigo = -1;
    QString saida;
    QString erro;
};

// Waits at most 60 seconds. A crashed process gives -1, so it cannot pass for the 0 that callers
// expect, and both outputs are collected after the wait.
SaidaProcesso Rodar(const QString& programa, const QStringList& argumentos) {
    QProcess p;
    p.start(programa, argumentos);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

class SystemdScheduler : public ::testing::Test {
protected:
    void SetUp() override {
        TN_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("systemd-analyze")).isEmpty(),
                   "systemd-analyze is not installed");
        // The verifier complains about a service whose program is missing or not executable, so a
        // real file is needed. The space in its folder tests the quoting in the unit file.
        FProgramaTornivo = FPasta.Escrever(QStringLiteral("opt tornivo/tornivo"), "#!/bin/sh\n");
        QFile::setPermissions(FProgramaTornivo,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The script records its arguments first and only then looks for recusar, so refused calls
        // are recorded too.
        FSystemctl = FPasta.Escrever(
            QStringLiteral("bin/systemctl"),
            ("#!/bin/sh\necho \"$*\" >>'" + FPasta.Arquivo(QStringLiteral("chamadas")) +
             "'\n[ -e '" + FPasta.Arquivo(QStringLiteral("recusar")) +
             "' ] && { echo 'Failed to connect to bus' >&2; exit 1; }\nexit 0\n")
                .toUtf8());
        QFile::setPermissions(FSystemctl, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        FUnidades = FPasta.Arquivo(QStringLiteral("config/systemd/user"));
    }

    TnTarefaAgendada Tarefa(const QString& nome) const {
        TnTarefaAgendada t;
        t.Nome = nome;
        t.Comentario = QStringLiteral("backup mirvane");
        t.Pasta = QFileInfo(FProgramaTornivo).path() + QLatin1Char('/');
        t.Aplicativo = FProgramaTornivo;
        t.Argumentos = {FPasta.Arquivo(QStringLiteral("Backup dir/%1.tnv")).arg(nome),
                        QStringLiteral("/auto")};
        return t;
    }
    // One entry per call, oldest first, with the arguments joined by spaces. The record grows
    // through a whole test, so later checks skip the earlier calls with mid().
    QStringList Chamadas() const {
        return QString::fromUtf8(tnt::LerArquivo(FPasta.Arquivo(QStringLiteral("chamadas"))))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    PastaTemporaria FPasta;
    QString FProgramaTornivo;
    QString FSystemctl;
    QString FUnidades;
};

} // namespace

// Whatever the job's name holds, systemd reads both files without a word of
// complaint, and the timer catches up a run missed while the machine was off.
TEST_F(SystemdScheduler, UnitFilesPassSystemdsOwnVerifier) {
    // These names hold what unit files treat specially: a dash and a space, a percent sign, a
    // dollar sign and quotes, and a leading dot that would hide the file.
    for (const char* nome : {"diario", "loja-filial 2", "100% $HOME \"x\" é", ".oculto"}) {
        TnAgendadorSystemd agendador(FUnidades, FSystemctl);
        TnTarefaAgendada t = Tarefa(QString::fromUtf8(nome));
        // Binary 0101010: bits 1, 3 and 5, which are Monday, Wednesday and Friday.
        t.Dias = 0x2A;
        agendador.Criar(t);
        const QString unidade = TnAgendadorSystemd::NomeUnidade(t.Nome);
        const QString timer = FUnidades + QLatin1Char('/') + unidade + QStringLiteral(".timer");
        const QString servico = FUnidades + QLatin1Char('/') + unidade + QStringLiteral(".service");
        ASSERT_TRUE(QFileInfo(timer).isFile()) << nome;
        const SaidaProcesso v =
            Rodar(QStringLiteral("systemd-analyze"), {QStringLiteral("verify"), timer, servico});
        EXPECT_EQ(v.codigo, 0) << nome << v.erro.toStdString();
        // A warning need not change the exit code, so stderr has to be empty as well.
        EXPECT_EQ(v.erro.trimmed(), QString()) << nome;
        const QString texto = QString::fromUtf8(tnt::LerArquivo(timer));
        EXPECT_TRUE(texto.contains(QStringLiteral("\nPersistent=true\n"))) << nome;
        EXPECT_TRUE(QString::fromUtf8(tnt::LerArquivo(servico))
                        .contains(QStringLiteral("\nSyslogIdentifier=tornivo\n")));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(timer).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << nome;
        // The name comes back as the user wrote it, with its schedule.
        bool achado = false;
        // Jobs from earlier rounds are still in the folder, so the right one is searched for by
        // name.
        for (const TnTarefaAgendada& l : agendador.Listar()) {
            if (l.Nome == t.Nome) {
                achado = true;
                EXPECT_EQ(l.Dias, 0x2A);
                EXPECT_EQ(l.Comentario, t.Comentario);
                EXPECT_TRUE(l.AgendaSimples);
                EXPECT_EQ(l.Comando, agendador.Comando(t)) << nome;
            }
        }
        EXPECT_TRUE(achado) << nome;
    }
}

TEST_F(SystemdScheduler, CalendarIsWhatSystemdReadsForTheDialogsTimeAndDays) {
    struct Caso {
        int hora, minuto;
        TnDiasSemana dias;
        const char* esperado;
    };
    // With all seven days the weekday part is left out. 0x41 is Sunday (bit 0) plus Saturday (bit
    // 6), written as Sat,Sun because systemd's week starts on Monday. Hours and minutes are padded
    // to two digits.
    const Caso casos[] = {
        {12, 10, TodosOsDias, "*-*-* 12:10:00"},
        {22, 30, 0x2A, "Mon,Wed,Fri *-*-* 22:30:00"},
        {0, 5, 0x41, "Sat,Sun *-*-* 00:05:00"},
    };
    for (const Caso& c : casos) {
        const QString expr = TnAgendadorSystemd::Calendario(c.hora, c.minuto, c.dias);
        EXPECT_EQ(expr, QString::fromLatin1(c.esperado));
        const SaidaProcesso r =
            Rodar(QStringLiteral("systemd-analyze"), {QStringLiteral("calendar"), expr});
        EXPECT_EQ(r.codigo, 0) << r.erro.toStdString();
        // The normalized form repeats the expression unchanged, so Calendario already writes it
        // the way systemd does.
        EXPECT_TRUE(
            r.saida.contains(QStringLiteral("Normalized form: ") + QString::fromLatin1(c.esperado)))
            << r.saida.toStdString();
    }
}

TEST_F(SystemdScheduler, CreateEditDeleteAskSystemdToReloadAndEnable) {
    TnAgendadorSystemd agendador(FUnidades, FSystemctl);
    agendador.Criar(Tarefa(QStringLiteral("diario")));
    // The reload comes first, because systemd has to read the new files before it can enable the
    // timer; --now also starts it at once.
    EXPECT_EQ(Chamadas(),
              (QStringList{QStringLiteral("--user daemon-reload"),
                           QStringLiteral("--user enable --now tornivo-diario.timer")}));
    // A refused duplicate must not call systemctl: the check after the edit skips exactly the two
    // calls above.
    EXPECT_THROW(agendador.Criar(Tarefa(QStringLiteral("DIARIO"))), TnErro);

    TnTarefaAgendada editada = Tarefa(QStringLiteral("Diario"));
    editada.Hora = 5;
    editada.Minuto = 0;
    editada.Comentario = QStringLiteral("madrugada");
    agendador.Alterar(editada);
    const QList<TnTarefaAgendada> lista = agendador.Listar();
    ASSERT_EQ(lista.size(), 1);
    // The edit asked for "Diario", but the job keeps its first spelling and so its unit name.
    EXPECT_EQ(lista[0].Nome, QStringLiteral("diario"));
    EXPECT_EQ(lista[0].Hora, 5);
    EXPECT_EQ(lista[0].Comentario, QStringLiteral("madrugada"));
    // An edited timer is already enabled. It is restarted after the reload so that the new time
    // takes effect.
    EXPECT_EQ(Chamadas().mid(2),
              (QStringList{QStringLiteral("--user daemon-reload"),
                           QStringLiteral("--user restart tornivo-diario.timer")}));

    agendador.Excluir(QStringLiteral("DIARIO"));
    EXPECT_TRUE(agendador.Listar().isEmpty());
    EXPECT_TRUE(QDir(FUnidades).entryList(QDir::Files).isEmpty());
    // Skips two calls of the creation and two of the edit. The timer is disabled while its file
    // still exists, and the reload follows once the files are gone.
    EXPECT_EQ(Chamadas().mid(4),
              (QStringList{QStringLiteral("--user disable --now tornivo-diario.timer"),
                           QStringLiteral("--user daemon-reload")}));
    // A job that is not there is no error.
    agendador.Excluir(QStringLiteral("outro"));
}

TEST_F(SystemdScheduler, AJobSystemdRefusesLeavesNoFilesAndSaysWhy) {
    // From here on every systemctl call fails with the bus message.
    FPasta.Escrever(QStringLiteral("recusar"), "");
    TnAgendadorSystemd agendador(FUnidades, FSystemctl);
    try {
        agendador.Criar(Tarefa(QStringLiteral("diario")));
        FAIL() << "refused job accepted";
    } catch (const TnErro& e) {
        EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("Failed to connect to bus"))) << e.what();
    }
    // The unit files written before the refusal must be taken back, or the job would be listed
    // although systemd never accepted it.
    EXPECT_TRUE(QDir(FUnidades).entryList(QDir::Files).isEmpty());
    TnTarefaAgendada ruim = Tarefa(QStringLiteral("dia\nrio"));
    EXPECT_THROW(agendador.Criar(ruim), TnErro);
}

// Without a user instance of systemd (as here, or on a server without a
// login session), the program keeps to cron.
TEST(SystemdAvailability, NoUserInstanceMeansCron) {
    PastaTemporaria pasta;
    // Answers like a systemd that is not up, with the word offline and exit code 1; the second
    // script says running and exits with 0.
    const QString falso =
        pasta.Escrever(QStringLiteral("systemctl"), "#!/bin/sh\necho offline\nexit 1\n");
    QFile::setPermissions(falso, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(TnAgendadorSystemd::Disponivel(falso));
    const QString vivo = pasta.Escrever(QStringLiteral("systemctl2"), "#!/bin/sh\necho running\n");
    QFile::setPermissions(vivo, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(TnAgendadorSystemd::Disponivel(vivo));
    // A systemctl that does not exist counts as not available instead of raising an error.
    EXPECT_FALSE(TnAgendadorSystemd::Disponivel(pasta.Arquivo(QStringLiteral("nada"))));
}
