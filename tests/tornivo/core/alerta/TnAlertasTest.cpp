/*
 * Checks who is told about the end of a run, in what words, and what happens when a way of telling
 * fails. Fim builds the ended run, and Canais hands EnviarAlertas callbacks that record their
 * calls in order instead of reaching anyone. The last two tests leave the recorder aside and call
 * the real journal and desktop functions, with a script in place of logger and a bus of the test's
 * own with a mock notification service.
 */
#include "tornivo/core/alerta/TnAlertas.h"

#include "fixtures/LogindFalso.h"
#include "fixtures/ProcessoServidor.h"
#include "fixtures/TestEnv.h"
#include "shared/platform/Diario.h"
#include "shared/platform/NotificacaoDesktop.h"
#include "shared/programa/TnErro.h"
#include "tornivo/core/DumpTeste.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using tn::TnErro;
using tn::tornivo::TnCanaisAlerta;
using tn::tornivo::TnConfigAlertas;
using tn::tornivo::TnFimParaAlerta;

// Every way out writes down what it was given; a way named in falhar
// refuses.
struct Canais {
    // One text for each accepted call, as "way: text", in the order the calls came.
    QStringList chamadas;
    QString falhar;

    // The callbacks hold a pointer to this object, so it must stay alive and in place for as long
    // as the returned channels are used.
    TnCanaisAlerta Canal() {
        TnCanaisAlerta c;
        c.Email = [this](const QString& para, const QString& assunto, const QString& corpo) {
            Chamar(QStringLiteral("email"),
                   para + QStringLiteral(" | ") + assunto + QStringLiteral(" | ") + corpo);
        };
        // Only the failure flag and the message are recorded; the last two arguments are dropped.
        c.Diario = [this](bool falha, const QString& m, const QString&, int) {
            Chamar(QStringLiteral("diario"),
                   (falha ? QStringLiteral("err ") : QStringLiteral("info ")) + m);
        };
        c.Desktop = [this](const QString& t, const QString& m) {
            Chamar(QStringLiteral("desktop"), t + QStringLiteral(" | ") + m);
            return true;
        };
        c.Aviso = [this](const QString& t, const QString& m) {
            Chamar(QStringLiteral("aviso"), t + QStringLiteral(" | ") + m);
        };
        return c;
    }
    void Chamar(const QString& via, const QString& texto) {
        // The throw comes before the recording, so a refused way leaves no trace in chamadas. With
        // falhar empty no way matches and all are accepted.
        if (via == falhar) {
            throw TnErro(QStringLiteral("recusado"));
        }
        chamadas << via + QStringLiteral(": ") + texto;
    }
    QStringList Vias() const {
        QStringList v;
        for (const QString& c : chamadas) {
            // Cuts at the first colon, so colons inside the message do no harm: "diario: err
            // Trabalho noite: código 1" gives "diario".
            v << c.section(QLatin1Char(':'), 0, 0);
        }
        return v;
    }
};

// In the cases below code 0 is a run that went well, 1 one with errors and 2 a stopped one. Atraso
// is left unset; a test of a late schedule fills it in.
TnFimParaAlerta Fim(bool automatico, int codigo, QStringList erros = {}) {
    TnFimParaAlerta f;
    f.Trabalho = QStringLiteral("noite");
    f.Automatico = automatico;
    f.Inicio = QDateTime(QDate(2026, 12, 20), QTime(12, 10));
    f.CodigoSaida = codigo;
    f.Erros = std::move(erros);
    f.Resumo = QStringLiteral("Backup Finalizado! Com 10,00 kb Em 00:00:05");
    return f;
}

// The journal hears of an unattended run whether it went well or not, the other ways only of a
// failure; a run from the window sends an e-mail at most. A failure is a code other than 0 or a
// filled Atraso, which is why atrasado goes out four ways with code 0. The lists are compared in
// order, so the sequence journal, e-mail, desktop, notice is part of the rule.
TEST(TnAlertas, EachRunTellsWhoTheJobAsksFor) {
    TnConfigAlertas todos;
    todos.Email = true;
    todos.Para = QStringLiteral("chefe@loja.com.br");
    TnConfigAlertas nenhum;
    nenhum.Diario = nenhum.Desktop = nenhum.Base = false;
    TnFimParaAlerta atrasado = Fim(true, 0);
    atrasado.Atraso = QStringLiteral("O backup agendado não é concluído desde 17/12/2026 12:10.");
    const QStringList erro{QStringLiteral("Erro ao abrir /dados/sumiu")};
    struct Caso {
        const char* nome;
        TnConfigAlertas config;
        TnFimParaAlerta fim;
        QStringList vias;
    } casos[] = {
        {"unattended, all well: the journal only", todos, Fim(true, 0), {"diario"}},
        {"unattended, with errors: every way",
         todos,
         Fim(true, 1, erro),
         {"diario", "email", "desktop", "aviso"}},
        {"unattended, stopped: every way",
         todos,
         Fim(true, 2, erro),
         {"diario", "email", "desktop", "aviso"}},
        {"from the window, with errors: the e-mail", todos, Fim(false, 1, erro), {"email"}},
        {"from the window, all well: nothing", todos, Fim(false, 0), {}},
        {"a late schedule is a failure even when this run went well",
         todos,
         atrasado,
         {"diario", "email", "desktop", "aviso"}},
        {"nothing asked for", nenhum, Fim(true, 1, erro), {}},
    };
    for (const Caso& c : casos) {
        Canais canais;
        // The job's own addresses are empty here, so the e-mail relies on Para. An empty result
        // means that no way reported a failure.
        EXPECT_TRUE(
            tn::tornivo::EnviarAlertas(c.config, QString(), c.fim, canais.Canal()).isEmpty())
            << c.nome;
        EXPECT_EQ(canais.Vias(), c.vias) << c.nome;
    }
}

TEST(TnAlertas, TheTextsNameTheJobTheCodeAndTheErrors) {
    TnConfigAlertas config;
    config.Email = true;
    Canais canais;
    TnFimParaAlerta fim =
        Fim(true, 1, {QStringLiteral("Erro ao abrir /dados/sumiu"), QStringLiteral("FTP: x")});
    fim.Notas = QStringList{QStringLiteral("Backup de x feito pelo comando gbak de sempre.")};
    tn::tornivo::EnviarAlertas(config, QStringLiteral("a@loja.com.br;b@loja.com.br"), fim,
                               canais.Canal());
    // The calls are read by position below, so a shorter list has to end the test here.
    ASSERT_EQ(canais.chamadas.size(), 4);
    // Compared whole: the journal's single line carries the first error alone, though the run has
    // two. The e-mail and the notice list both, separated by "\r\n".
    EXPECT_EQ(canais.chamadas[0], QStringLiteral("diario: err Trabalho noite: código 1, concluído "
                                                 "com erros: Erro ao abrir /dados/sumiu"));
    // Without "Avisar falhas para", the job's own addresses.
    EXPECT_TRUE(canais.chamadas[1].startsWith(
        QStringLiteral("email: a@loja.com.br;b@loja.com.br | Tornivo: falha no backup noite | ")));
    for (const char* parte :
         {"terminou com o código 1", "Erros:\r\nErro ao abrir /dados/sumiu\r\nFTP: x",
          "Notas:\r\nBackup de x feito pelo comando gbak de sempre.", "Backup Finalizado!"}) {
        EXPECT_TRUE(canais.chamadas[1].contains(QString::fromUtf8(parte))) << parte;
    }
    EXPECT_TRUE(
        canais.chamadas[2].startsWith(QStringLiteral("desktop: Falha no backup automático")));
    EXPECT_TRUE(canais.chamadas[3].startsWith(
        QStringLiteral("aviso: Falha no backup automático | O backup automático \"noite\" "
                       "terminou com o código 1.\r\nErro ao abrir /dados/sumiu\r\nFTP: x")));
}

// Each round lets one of the four ways refuse and expects one error line and 4 - 1 = 3 recorded
// calls. The journal goes first, so its round also shows that an exception there does not keep the
// later ways from being tried.
TEST(TnAlertas, AWayThatFailsIsAnErrorLineAndTheOthersStillGo) {
    TnConfigAlertas config;
    config.Email = true;
    for (const char* via : {"email", "diario", "desktop", "aviso"}) {
        Canais canais;
        canais.falhar = QString::fromLatin1(via);
        const QStringList falhas =
            tn::tornivo::EnviarAlertas(config, QStringLiteral("a@loja.com.br"),
                                       Fim(true, 1, {QStringLiteral("x")}), canais.Canal());
        ASSERT_EQ(falhas.size(), 1) << via;
        EXPECT_TRUE(falhas[0].startsWith(QStringLiteral("Alerta: "))) << via;
        EXPECT_TRUE(falhas[0].endsWith(QStringLiteral(": recusado"))) << via;
        EXPECT_EQ(canais.chamadas.size(), 3) << via;
    }
    // Nobody to write to is told as well.
    Canais canais;
    // A run from the window owes only the e-mail, and neither Para nor the job gives an address.
    // No channel refuses here; the error line comes from the missing address.
    const QStringList falhas =
        tn::tornivo::EnviarAlertas(config, QString(), Fim(false, 1), canais.Canal());
    ASSERT_EQ(falhas.size(), 1);
    EXPECT_TRUE(falhas[0].contains(QStringLiteral("Avisar falhas para")));
}

// With no journal running here, the message goes through logger, the first
// one found (the program's folder comes first).
TEST(Diario, WithoutAJournalTheMessageGoesThroughLogger) {
    tnt::PastaProgramaTeste programa;
    tnt::PastaTemporaria pasta;
    const QString registro = pasta.Arquivo(QStringLiteral("logger.txt"));
    programa.InstalarLogger(registro);
    // With a journal socket present the message would not reach the script, and its file could not
    // be compared.
    if (QFileInfo::exists(QStringLiteral("/run/systemd/journal/socket"))) {
        GTEST_SKIP() << "a journal runs here; the message went to it";
    }
    // The message starts with a dash on purpose: without the "--" before it, logger would take it
    // for an option. The script writes one argument per line, which shows that the text arrives as
    // a single argument and that Erro becomes user.err.
    EXPECT_TRUE(tn::EscreverDiario(QStringLiteral("tornivo"), tn::TnPrioridadeDiario::Erro,
                                   QStringLiteral("-Trabalho noite: código 1")));
    EXPECT_EQ(QString::fromUtf8(tnt::LerArquivo(registro)),
              QStringLiteral("-t\ntornivo\n-p\nuser.err\n--\n-Trabalho noite: código 1\n"));

    // A logger that fails where no syslog runs either: nobody could read
    // the line, and that is no error of the run.
    programa.InstalarScript(QStringLiteral("logger"), QStringLiteral("echo sem syslog; exit 1\n"));
    // The same failing script has two outcomes: without /dev/log the call returns false, with it
    // the failure is raised as an error.
    if (!QFileInfo::exists(QStringLiteral("/dev/log"))) {
        EXPECT_FALSE(tn::EscreverDiario(QStringLiteral("tornivo"), tn::TnPrioridadeDiario::Info,
                                        QStringLiteral("x")));
    } else {
        EXPECT_THROW(tn::EscreverDiario(QStringLiteral("tornivo"), tn::TnPrioridadeDiario::Info,
                                        QStringLiteral("x")),
                     TnErro);
    }
}

TEST(NotificacaoDesktop, ReachesTheSessionsServiceAndIsQuietWithoutOne) {
    tnt::LogindFalso barramento;
    TN_REQUIRE(barramento.Iniciar(QStringLiteral("{}"), false), barramento.Erro().toStdString());
    // Points this process at the test's bus, so that no notification reaches a real desktop; the
    // mock service gets the same address in its own environment.
    tnt::VariavelAmbiente endereco("DBUS_SESSION_BUS_ADDRESS", barramento.Endereco());
    // A bus without the service: nothing shown, nothing wrong.
    EXPECT_FALSE(
        tn::NotificarDesktop(QStringLiteral("Tornivo"), QStringLiteral("t"), QStringLiteral("m")));

    tnt::PastaTemporaria pasta;
    const QString log = pasta.Arquivo(QStringLiteral("notify.log"));
    tnt::ProcessoServidor servico;
    ASSERT_TRUE(
        servico.Iniciar(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-m"), QStringLiteral("dbusmock"),
                         QStringLiteral("--session"), QStringLiteral("--template"),
                         QStringLiteral("notification_daemon"), QStringLiteral("--logfile"), log},
                        {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), barramento.Endereco()}}))
        << servico.Erro().toStdString();
    bool entregue = false;
    // A started process is not yet a service on the bus, so delivery is tried up to 100 times with
    // 100 ms between tries, about 10 seconds of waiting. The loop stops at the first success.
    for (int i = 0; i < 100 && !entregue; ++i) {
        entregue = tn::NotificarDesktop(QStringLiteral("Tornivo"),
                                        QStringLiteral("Falha no backup automático"),
                                        QStringLiteral("Trabalho noite: código 1"));
        if (!entregue) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ASSERT_TRUE(entregue) << servico.Saida().toStdString();
    const QString chamadas = QString::fromUtf8(tnt::LerArquivo(log));
    // The arguments of Notify in their order: program name, 0 because no earlier notification is
    // replaced, an empty icon, then title and text.
    EXPECT_TRUE(chamadas.contains(QStringLiteral("Notify \"Tornivo\" 0 \"\" \"Falha no backup "
                                                 "automático\" \"Trabalho noite: código 1\"")))
        << chamadas.toStdString();
}

} // namespace
