// The job's history in the window: the last run on the status line when the
// job opens, the warning of a schedule gone quiet, the "Histórico" window,
// and a run from the window that the next opening shows.
#include "fixtures/TestEnv.h"
#include "shared/platform/TnAgendador.h"
#include "tornivo/core/historico/TnHistorico.h"
#include "tornivo/gui/JanelaTeste.h"
#include "tornivo/gui/TnfrmHistorico.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

using namespace tn;
using namespace tn::tornivo;

// A scheduler holding the jobs it is given.
class AgendadorFixo : public TnAgendador {
public:
    // Public so a test can change the schedule between two openings. Criar is the one scheduler
    // call that changes the list: Alterar and Excluir accept calls and do nothing, and Comando
    // answers an empty text.
    QList<TnTarefaAgendada> Tarefas;
    QList<TnTarefaAgendada> Listar() override { return Tarefas; }
    void Criar(const TnTarefaAgendada& t) override { Tarefas << t; }
    void Alterar(const TnTarefaAgendada&) override {}
    void Excluir(const QString&) override {}
    QString Comando(const TnTarefaAgendada&) const override { return {}; }
};

// The window finds the scheduler through DefinirAgendador, which takes the address of this
// fixture's own member. TearDown therefore puts null back before the members are destroyed, so no
// later test meets a dangling pointer.
struct HistoricoJanela : ::testing::Test {
    tnt::PastaTemporaria pasta;
    AgendadorFixo agendador;
    std::shared_ptr<tnt::DialogosRoteiro> dialogos = std::make_shared<tnt::DialogosRoteiro>();
    QString arquivo;

    void SetUp() override {
        DefinirAgendador(&agendador);
        // The base name, noite, is also the Nome of the scheduled task in the late-schedule test;
        // keep the two in step.
        arquivo = pasta.Escrever(QStringLiteral("noite.tnv"),
                                 "[nfrmBackup]\r\nMemoBackup=" + pasta.Caminho().toUtf8() +
                                     "/origem/\r\nEditDestino=" + pasta.Caminho().toUtf8() +
                                     "/destino/\r\n");
        pasta.Escrever(QStringLiteral("origem/a.txt"), "a");
    }
    void TearDown() override { DefinirAgendador(nullptr); }

    // Adds a one-minute unattended run to the job's stored history. A nonzero code also gets an
    // error line, which the details pane is later searched for. Call it before opening the window,
    // since the status line is expected as soon as the window opens.
    void Registrar(const QDateTime& inicio, int codigo) {
        TnRegistroExecucao r;
        r.Inicio = inicio;
        r.Fim = inicio.addSecs(60);
        r.CodigoSaida = codigo;
        r.Automatico = true;
        if (codigo != 0) {
            r.Erros << QStringLiteral("Não Copiado: [1]/usb/x.zip");
        }
        TnHistorico::DoTrabalho(arquivo).Acrescentar(r);
    }
};

TEST_F(HistoricoJanela, AScheduleThreeDaysWithoutSuccessIsShownWithTheLastRun) {
    // Dates count back from today so the success stays three days old. If today is the 10th, the
    // success is the 7th at 12:10 and the failure the 8th at 12:10: the status line must name the
    // 8th, the late warning the 7th.
    const QDateTime sucesso(QDate::currentDate().addDays(-3), QTime(12, 10));
    Registrar(sucesso, 0);
    Registrar(sucesso.addDays(1), 1);
    TnTarefaAgendada diaria;
    diaria.Nome = QStringLiteral("noite");
    agendador.Tarefas << diaria;

    auto j = tnt::AbrirJanela({arquivo}, dialogos);
    EXPECT_EQ(j->Label7->text(),
              QStringLiteral("Último backup: ") +
                  sucesso.addDays(1).toString(QStringLiteral("dd/MM/yyyy HH:mm")) +
                  QStringLiteral(" — concluído com erros"));
    EXPECT_TRUE(j->LabelAtraso->isVisible());
    EXPECT_EQ(j->LabelAtraso->text(), QStringLiteral("O backup agendado não é concluído desde ") +
                                          sucesso.toString(QStringLiteral("dd/MM/yyyy HH:mm")) +
                                          QLatin1Char('.'));

    // Without the schedule there is nothing to be late for.
    agendador.Tarefas.clear();
    auto k = tnt::AbrirJanela({arquivo}, dialogos);
    EXPECT_FALSE(k->LabelAtraso->isVisible());
}

TEST_F(HistoricoJanela, ARunFromTheWindowIsRecordedAndListedNewestFirst) {
    Registrar(QDateTime(QDate::currentDate().addDays(-1), QTime(12, 10)), 1);
    {
        auto j = tnt::AbrirJanela({arquivo}, dialogos);
        j->ButtonIniciarTornivo->click();
        // Waiting for the second record as well as the button keeps the wait from ending before
        // the run has been written to the history.
        ASSERT_TRUE(tnt::Aguardar([&] {
            return j->ButtonIniciarTornivo->isEnabled() &&
                   TnHistorico::DoTrabalho(arquivo).Ler().size() == 2;
        }));
    }
    // Ler gives the oldest run first, so h[1] is the one just made from the window.
    const QList<TnRegistroExecucao> h = TnHistorico::DoTrabalho(arquivo).Ler();
    ASSERT_EQ(h.size(), 2);
    EXPECT_FALSE(h[1].Automatico);
    EXPECT_EQ(h[1].CodigoSaida, 0);

    auto j = tnt::AbrirJanela({arquivo}, dialogos);
    EXPECT_TRUE(j->Label7->text().endsWith(QStringLiteral(" — concluído sem erros")))
        << j->Label7->text().toStdString();
    // The table turns that order round: row 0 is h[1] and row 1 is yesterday's failure. Declared
    // after j, this window is destroyed first, while the one it was given still exists.
    TnfrmHistorico janela(h, j.get());
    ASSERT_EQ(janela.TabelaExecucoes->rowCount(), 2);
    EXPECT_EQ(janela.TabelaExecucoes->item(0, 1)->text(), QStringLiteral("janela"));
    EXPECT_EQ(janela.TabelaExecucoes->item(1, 2)->text(), QStringLiteral("concluído com erros"));
    janela.TabelaExecucoes->selectRow(1);
    EXPECT_TRUE(janela.MemoDetalhes->toPlainText().contains(
        QStringLiteral("Erros:\nNão Copiado: [1]/usb/x.zip")))
        << janela.MemoDetalhes->toPlainText().toStdString();
    janela.TabelaExecucoes->selectRow(0);
    EXPECT_TRUE(janela.MemoDetalhes->toPlainText().contains(QStringLiteral("Arquivo: ")))
        << janela.MemoDetalhes->toPlainText().toStdString();
}

} // namespace
