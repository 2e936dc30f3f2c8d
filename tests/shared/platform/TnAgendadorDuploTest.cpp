// The scheduler of a Linux user as both its halves: a throwaway user's real
// crontab and the user's systemd timers (their unit files real, systemctl a
// stand-in that records, since no user instance of systemd runs here).
// Which one is in use may change between two operations, as it does between
// a desktop session and the same user over ssh.

#include "shared/platform/linux/TnAgendadorDuplo.h"

#include "fixtures/TestEnv.h"
#include "fixtures/UsuarioTeste.h"
#include "shared/platform/linux/TnAgendadorCrontab.h"
#include "shared/platform/linux/TnAgendadorSystemd.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tn;

namespace {

TnTarefaAgendada Tarefa(const QString& nome, int hora = 12) {
    TnTarefaAgendada t;
    t.Nome = nome;
    t.Comentario = QStringLiteral("backup mirvane");
    t.Pasta = QStringLiteral("/opt/tornivo/");
    t.Aplicativo = QStringLiteral("/opt/tornivo/tornivo");
    t.Argumentos = {QStringLiteral("/home/ana/Backup/%1.tnv").arg(nome), QStringLiteral("/auto")};
    t.Hora = hora;
    t.Minuto = 10;
    return t;
}

QStringList Nomes(const QList<TnTarefaAgendada>& tarefas) {
    QStringList r;
    for (const TnTarefaAgendada& t : tarefas) {
        r << t.Nome;
    }
    return r;
}

} // namespace

// A job scheduled through cron before the user's systemd was in use (or
// the other way round) is seen, and is never left scheduled twice.
TEST(SchedulerOfBoth, AJobOfTheOtherSchedulerIsListedAndMovedWithALine) {
    tnt::UsuarioTeste usuario;
    TN_REQUIRE(usuario.Valido(), usuario.Motivo().toStdString());
    tnt::PastaTemporaria pasta;
    const QString systemctl =
        pasta.Escrever(QStringLiteral("bin/systemctl"), "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(systemctl, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString unidades = pasta.Arquivo(QStringLiteral("systemd/user"));
    TnAgendadorSystemd systemd(unidades, systemctl);
    TnAgendadorCrontab cron(usuario.ProgramaCrontab(), usuario.Nome());
    bool comSystemd = false;
    TnAgendadorDuplo agendador(systemd, cron, [&comSystemd] { return comSystemd; });
    const auto timers = [&] {
        return QDir(unidades).entryList({QStringLiteral("*.timer")}, QDir::Files);
    };

    agendador.Criar(Tarefa(QStringLiteral("diario")));
    EXPECT_TRUE(usuario.Crontab().contains("# tornivo: diario"));
    EXPECT_EQ(agendador.UltimaNota(), QString());

    // Now systemd is in use: the cron job is still there to see.
    comSystemd = true;
    EXPECT_EQ(Nomes(agendador.Listar()), QStringList{QStringLiteral("diario")});
    EXPECT_EQ(agendador.Descricao(), systemd.Descricao());
    agendador.Criar(Tarefa(QStringLiteral("Diario")));
    EXPECT_FALSE(usuario.Crontab().contains("# tornivo:"));
    EXPECT_EQ(timers(), QStringList{QStringLiteral("tornivo-Diario.timer")});
    EXPECT_EQ(Nomes(agendador.Listar()), QStringList{QStringLiteral("Diario")});
    EXPECT_TRUE(agendador.UltimaNota().contains(QStringLiteral("\"Diario\" que estava em cron")))
        << agendador.UltimaNota().toStdString();

    // Scheduled twice by an earlier version: both are listed, and editing
    // the job keeps only the one of the scheduler in use.
    cron.Criar(Tarefa(QStringLiteral("diario")));
    EXPECT_EQ(agendador.Listar().size(), 2);
    agendador.Alterar(Tarefa(QStringLiteral("diario"), 5));
    const QList<TnTarefaAgendada> depois = agendador.Listar();
    ASSERT_EQ(depois.size(), 1);
    EXPECT_EQ(depois.first().Hora, 5);
    EXPECT_FALSE(usuario.Crontab().contains("# tornivo:"));
    EXPECT_FALSE(agendador.UltimaNota().isEmpty());

    // Back without systemd: the job lives in systemd's files, is listed and
    // edited there; a new one goes to cron.
    comSystemd = false;
    EXPECT_EQ(Nomes(agendador.Listar()), QStringList{QStringLiteral("Diario")});
    agendador.Alterar(Tarefa(QStringLiteral("diario"), 6));
    EXPECT_EQ(agendador.Listar().first().Hora, 6);
    EXPECT_EQ(agendador.UltimaNota(), QString());
    agendador.Criar(Tarefa(QStringLiteral("semanal")));
    EXPECT_EQ(Nomes(agendador.Listar()),
              (QStringList{QStringLiteral("semanal"), QStringLiteral("Diario")}));

    agendador.Excluir(QStringLiteral("DIARIO"));
    agendador.Excluir(QStringLiteral("semanal"));
    EXPECT_TRUE(agendador.Listar().isEmpty());
    EXPECT_TRUE(timers().isEmpty());

    // systemd in use on a machine without cron: its jobs alone, no error.
    comSystemd = true;
    TnAgendadorCrontab semCron(pasta.Arquivo(QStringLiteral("sem/crontab")));
    TnAgendadorDuplo soSystemd(systemd, semCron, [] { return true; });
    soSystemd.Criar(Tarefa(QStringLiteral("noite")));
    EXPECT_EQ(Nomes(soSystemd.Listar()), QStringList{QStringLiteral("noite")});
    soSystemd.Excluir(QStringLiteral("noite"));
    EXPECT_TRUE(timers().isEmpty());
}
