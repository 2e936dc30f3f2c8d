// Real unattended runs that fail, and who hears of it: the alert e-mail at
// the test's SMTP server, the journal line (through logger: no journal runs
// here), the whole-run notice in the business database, the history.
#include "fixtures/ServidorSMTP.h"
#include "fixtures/TestEnv.h"
#include "tornivo/core/BaseNegocio.h"
#include "tornivo/core/DumpTeste.h"
#include "tornivo/core/ExecucaoTeste.h"
#include "tornivo/core/execucao/TnExecucao.h"
#include "tornivo/core/historico/TnHistorico.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using tn::tornivo::TnExecucao;
using tn::tornivo::TnFimParaAlerta;
using tn::tornivo::TnHistorico;
using tn::tornivo::TnRegistroExecucao;
using tn::tornivo::TnResultadoExecucao;
using tn::tornivo::TnTrabalho;

// One failure is followed through each channel. The first error line is taken from the run and
// then looked for in the mail, the journal line, the notice in the database and the history, so
// all of them must tell the same cause.
TEST(AlertaExecucao, AnUnattendedRunWithAMissingSourceTellsEveryone) {
    TN_REQUIRE(tnt::FerramentasFirebird(), tnt::kSemFerramentasFirebird);
    TN_REQUIRE(tnt::TServidorSMTP::Disponivel(), "python3-aiosmtpd is not installed");
    tnt::TServidorSMTP smtp;
    ASSERT_TRUE(smtp.Iniciar()) << smtp.Motivo().toStdString();
    tnt::PastaTemporaria pasta;
    tnt::PastaProgramaTeste programa;
    const QString diario = pasta.Arquivo(QStringLiteral("diario.txt"));
    programa.InstalarLogger(diario);
    // No desktop here, whatever the machine running the tests has.
    tnt::VariavelAmbiente semSessao("DBUS_SESSION_BUS_ADDRESS", QString());

    const QString banco = pasta.Arquivo(QStringLiteral("mirvane.fdb"));
    QString erro;
    ASSERT_TRUE(tnt::CriarBaseComDados(banco, 5, &erro)) << erro.toStdString();
    // The source folder was never made; this is the failure the run has to report, while the
    // database below is there and can be dumped.
    TnTrabalho t = tnt::TrabalhoTeste({pasta.Arquivo(QStringLiteral("sumiu/"))},
                                      {pasta.Caminho() + QStringLiteral("/destino/")});
    t.Bases.append(tnt::BaseLocal(banco));
    t.CheckBoxTestarRestauracao = false;
    t.EditEmailHost = smtp.Host();
    t.EditEmailUsuario = smtp.Usuario();
    t.EditEmailSenha = smtp.Senha();
    // The job has two address fields with different values, so the check on the recipient shows
    // that an alert goes to the one for failures.
    t.EditEmails = QStringLiteral("backup@loja.com.br");
    t.CheckBoxAvisarEmail = true;
    t.EditAvisarFalhas = QStringLiteral("chefe@loja.com.br");
    // The base name of this file, "noite", is how the mail subject and the journal line name the
    // job; the history is found by its path.
    const QString arquivo = pasta.Escrever(QStringLiteral("noite.tnv"), "[nfrmBackup]\r\n");

    tnt::HostTeste host;
    TnExecucao run(host, tnt::EtapasTeste());
    // The second argument marks the run as unattended, which the history entry checked at the end
    // records as Automatico.
    ASSERT_EQ(run.Executar(t, true, arquivo), TnResultadoExecucao::ComErros);
    // Error lines are joined with CRLF, so the first section is the first error alone.
    const QString primeiro = run.Erro().section(QStringLiteral("\r\n"), 0, 0);

    const auto mensagens = smtp.Mensagens();
    // Exactly one mail; the size is also asserted because the checks below index into the list.
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_EQ(mensagens[0].Para, QStringList{QStringLiteral("chefe@loja.com.br")});
    EXPECT_EQ(mensagens[0].Assunto, QStringLiteral("Tornivo: falha no backup noite"));
    const QString corpo = QString::fromUtf8(mensagens[0].Corpo);
    EXPECT_TRUE(corpo.contains(QStringLiteral("terminou com o código 1"))) << corpo.toStdString();
    EXPECT_TRUE(corpo.contains(primeiro)) << corpo.toStdString();
    EXPECT_TRUE(corpo.contains(QStringLiteral("Backup Finalizado!"))) << corpo.toStdString();

    // One argument per line: tag, priority, the "--" that ends the options, then the message.
    // Comparing the whole file also shows that logger was called only once.
    EXPECT_EQ(QString::fromUtf8(tnt::LerArquivo(diario)),
              QStringLiteral("-t\ntornivo\n-p\nuser.err\n--\nTrabalho noite: código 1, "
                             "concluído com erros: ") +
                  primeiro + QLatin1Char('\n'));

    const QList<tnt::AvisoLido> avisos = tnt::LerAvisos(banco);
    // The order counts: the success notice comes first, then the one for the whole run, which
    // failed because of the missing folder. A good dump does not hide the failed run.
    ASSERT_EQ(avisos.size(), 2);
    EXPECT_EQ(avisos[0].assunto, QStringLiteral("Backup realizado com sucesso"));
    EXPECT_EQ(avisos[1].assunto, QStringLiteral("Falha no backup automático"));
    EXPECT_TRUE(avisos[1].texto.contains(primeiro)) << avisos[1].texto.toStdString();

    const QList<TnRegistroExecucao> h = TnHistorico::DoTrabalho(arquivo).Ler();
    ASSERT_EQ(h.size(), 1);
    EXPECT_TRUE(h[0].Automatico);
    EXPECT_EQ(h[0].CodigoSaida, 1);
    EXPECT_EQ(h[0].Erros.first(), primeiro);
}

// The run's alert step keeps what it was handed instead of telling anyone.
void GuardarAlertas(tn::tornivo::TnEtapasExecucao& etapas, QList<TnFimParaAlerta>& alertas) {
    // The list is captured by reference, so it must outlive each run that uses these steps.
    etapas.Alertar = [&alertas](const TnTrabalho&, const TnFimParaAlerta& fim,
                                tn::tornivo::TnContextoEtapa&) {
        alertas << fim;
        return QStringList();
    };
}

// Retention comes after everything else; a line it writes is still a
// failure of the run: shown, and the history's code and the alert say so, or
// the old backups pile up night after night under "concluído sem erros".
TEST(AlertaExecucao, ARetentionLineIsAFailureOfTheRunForEveryoneWhoHearsOfIt) {
    tnt::PastaTemporaria pasta;
    // The source exists this time, so packing goes well and the retention line is the only error.
    const QString origem = pasta.Escrever(QStringLiteral("origem/a.txt"), "a");
    const QString arquivo = pasta.Escrever(QStringLiteral("noite.tnv"), "[nfrmBackup]\r\n");
    tn::tornivo::TnEtapasExecucao etapas = tnt::EtapasTeste();
    QList<TnFimParaAlerta> alertas;
    // The step is replaced before the run is built from etapas.
    GuardarAlertas(etapas, alertas);
    tnt::HostTeste host;
    TnExecucao run(host, etapas);
    TnTrabalho t = tnt::TrabalhoTeste({QFileInfo(origem).absolutePath() + QLatin1Char('/')},
                                      {pasta.Caminho() + QStringLiteral("/destino/")});
    // As a settings file edited by hand may have it.
    t.EditManterUltimos = QStringLiteral("sete");
    // "sete" is not a number, so the count of backups to keep cannot be read. The archive was
    // made, yet the result is still ComErros.
    ASSERT_EQ(run.Executar(t, true, arquivo), TnResultadoExecucao::ComErros);
    const QString linha = run.Erro();
    EXPECT_TRUE(linha.contains(QStringLiteral("Manter os últimos N backups")))
        << linha.toStdString();
    EXPECT_TRUE(host.Mensagens.contains(linha)) << host.Mensagens.join(u'|').toStdString();
    ASSERT_EQ(alertas.size(), 1);
    EXPECT_EQ(alertas[0].CodigoSaida, 1);
    EXPECT_TRUE(alertas[0].Falhou());
    const QList<TnRegistroExecucao> h = TnHistorico::DoTrabalho(arquivo).Ler();
    ASSERT_EQ(h.size(), 1);
    EXPECT_EQ(h[0].CodigoSaida, 1);
    // Equal to the whole list, not just contained in it: the history holds this line and no other.
    EXPECT_EQ(h[0].Erros, QStringList{linha});
}

TEST(AlertaExecucao, AnUnattendedRunSaysWhenTheScheduleHasGoneQuiet) {
    tnt::PastaTemporaria pasta;
    const QString origem = pasta.Escrever(QStringLiteral("origem/a.txt"), "a");
    const QString arquivo = pasta.Escrever(QStringLiteral("noite.tnv"), "[nfrmBackup]\r\n");
    TnRegistroExecucao antigo;
    // A run that ended three days ago, written to the job's history before the new run reads it.
    antigo.Inicio = QDateTime(QDate::currentDate().addDays(-3), QTime(12, 10));
    antigo.Fim = antigo.Inicio.addSecs(60);
    TnHistorico::DoTrabalho(arquivo).Acrescentar(antigo);

    tn::tornivo::TnEtapasExecucao etapas = tnt::EtapasTeste();
    // Answers that a scheduled task exists, whatever the name asked for, so the result does not
    // depend on the machine's own schedule.
    etapas.TarefaAgendada = [](const QString&) { return std::optional(tn::TnTarefaAgendada{}); };
    QList<TnFimParaAlerta> alertas;
    GuardarAlertas(etapas, alertas);
    tnt::HostTeste host;
    TnExecucao run(host, etapas);
    const TnTrabalho t = tnt::TrabalhoTeste({QFileInfo(origem).absolutePath() + QLatin1Char('/')},
                                            {pasta.Caminho() + QStringLiteral("/destino/")});
    // The run itself succeeds; the lateness reaches the alert through Atraso and does not turn the
    // result into ComErros.
    ASSERT_EQ(run.Executar(t, true, arquivo), TnResultadoExecucao::Sucesso)
        << run.Erro().toStdString();
    ASSERT_EQ(alertas.size(), 1);
    // The date given is the start of the last finished run, not its end a minute later.
    const QString esperado = QStringLiteral("O backup agendado não é concluído desde ") +
                             antigo.Inicio.toString(QStringLiteral("dd/MM/yyyy HH:mm")) +
                             QLatin1Char('.');
    EXPECT_EQ(alertas[0].Atraso, esperado);
    // A late schedule alone is enough for the alert to count as a failure, even after a successful
    // run.
    EXPECT_TRUE(alertas[0].Falhou());
    EXPECT_TRUE(host.Estados.contains(esperado));

    // Once this run has succeeded, the next one is on time again.
    alertas.clear();
    ASSERT_EQ(run.Executar(t, true, arquivo), TnResultadoExecucao::Sucesso);
    // The alert step is called after a good run too, this time with nothing to say about a delay.
    ASSERT_EQ(alertas.size(), 1);
    EXPECT_TRUE(alertas[0].Atraso.isEmpty());
}

} // namespace
