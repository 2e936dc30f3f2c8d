// The countdown before hibernating, on the offscreen platform: its face, its
// ticks, each way of answering, and the run's host reaching it from the
// run's thread.

#include "tornivo/gui/TfrmHibernar.h"

#include "fixtures/LogindFalso.h"
#include "fixtures/TestEnv.h"
#include "shared/platform/Energia.h"
#include "tornivo/core/execucao/Hibernacao.h"
#include "tornivo/gui/JanelaTeste.h"
#include "tornivo/gui/TnDialogosQt.h"
#include "tornivo/gui/TnHostJanela.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tn;
using namespace tn::tornivo;

TEST(TfrmHibernar, WindowShowsTheCountWithNoFocusedAndOnTop) {
    TfrmHibernar f;
    f.show();
    // The focus checked below is only settled once the window is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Tornivo"));
    EXPECT_EQ(f.size(), QSize(318, 170));
    EXPECT_TRUE(f.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(f.Label1->text(), QStringLiteral("Hibernar em?"));
    EXPECT_EQ(f.LabelEm->text(), QStringLiteral("30"));
    EXPECT_EQ(f.LabelEm->font().pixelSize(), 32);
    EXPECT_EQ(f.ButtonSim->text(), QStringLiteral("Sim"));
    EXPECT_EQ(f.ButtonNao->text(), QStringLiteral("Não"));
    // With the focus on No, an Enter typed just as the window pops up does not hibernate the
    // machine.
    EXPECT_EQ(QApplication::focusWidget(), f.ButtonNao);
    EXPECT_EQ(f.ButtonNao->nextInFocusChain(), f.ButtonSim);
    EXPECT_TRUE(f.Timer1->isActive());
    EXPECT_EQ(f.Timer1->interval(), 1000);
}

TEST(TfrmHibernar, ThirtyTicksWithNobodyThereAreYes) {
    TfrmHibernar f;
    // Only the calls below may count; a real tick between them would put the label one off.
    f.Timer1->stop();
    f.show();
    // 29 ticks take the count from 30 to 1 with the window still open. The thirtieth reaches 0,
    // closes it and accepts.
    for (int i = 0; i < 29; ++i) {
        f.Timer1Timer();
    }
    EXPECT_EQ(f.LabelEm->text(), QStringLiteral("1"));
    EXPECT_TRUE(f.isVisible());
    f.Timer1Timer();
    EXPECT_EQ(f.LabelEm->text(), QStringLiteral("0"));
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST(TfrmHibernar, EachAnswerInTheModalLoop) {
    struct Caso {
        const char* nome;
        std::function<void(TfrmHibernar*)> responder;
        bool sim;
    };
    // Everything but the Yes button and silence is a No. In the last case thirty ticks of 2 ms run
    // out in well under a second instead of half a minute.
    const Caso casos[] = {
        {"Sim", [](TfrmHibernar* f) { f->ButtonSim->click(); }, true},
        {"Não", [](TfrmHibernar* f) { f->ButtonNao->click(); }, false},
        {"close box", [](TfrmHibernar* f) { f->close(); }, false},
        {"Enter at once", [](TfrmHibernar* f) { QTest::keyClick(f, Qt::Key_Return); }, false},
        {"Escape", [](TfrmHibernar* f) { QTest::keyClick(f, Qt::Key_Escape); }, false},
        // The real timer, made fast: the count runs out inside the modal loop.
        {"nobody", [](TfrmHibernar* f) { f->Timer1->setInterval(2); }, true},
    };
    for (const Caso& c : casos) {
        // The responder has to be in place first, because ConfirmarHibernacao does not return
        // until the dialog is closed.
        tnt::QuandoAbrir<TfrmHibernar>(c.responder);
        EXPECT_EQ(TnDialogosQt().ConfirmarHibernacao(nullptr, 30), c.sim) << c.nome;
    }
}

TEST(TfrmHibernar, RunThreadReachesTheCountdownAndOnlyYesHibernates) {
    tnt::PastaTemporaria pasta;
    for (const bool sim : {false, true}) {
        // A new logind for each round, so the calls of one answer are not counted for the other.
        tnt::LogindFalso logind;
        TN_REQUIRE(logind.Iniciar(), logind.Erro().toStdString());
        DefinirBarramentoEnergia(logind.Endereco());
        auto dialogos = std::make_shared<tnt::DialogosRoteiro>();
        dialogos->Hibernar = sim;
        auto janela = tnt::AbrirJanela({pasta.Arquivo(QStringLiteral("job.tnv"))}, dialogos);
        TnHostJanela host(*janela);
        TnTrabalho trabalho = TnTrabalho::Padrao();
        trabalho.CheckBoxHibernar = true;
        // Calls the real final step, not the harmless one AbrirJanela gave the window, so a Yes
        // does go on to the bus, where the fake logind takes it.
        QThread* execucao = QThread::create([&] { HibernarAoFinalizar(trabalho, host); });
        execucao->start();
        // The window lives in this thread and answers the question asked from the other one, so
        // events have to be processed here; a plain wait() would hold both up.
        EXPECT_TRUE(tnt::Aguardar([&] { return execucao->isFinished(); }));
        // Deleting a QThread that is still running aborts the program, so its end is awaited
        // first.
        execucao->wait();
        delete execucao;
        EXPECT_EQ(dialogos->Vistos, QStringList{QStringLiteral("hibernar: 30")});
        QStringList pedidos;
        for (const QString& c : logind.Chamadas()) {
            // Other calls to logind are left out. Suspend is kept so that a sleep of the wrong
            // kind would show too.
            if (c.startsWith(QLatin1String("Hibernate")) ||
                c.startsWith(QLatin1String("Suspend"))) {
                pedidos << c;
            }
        }
        EXPECT_EQ(pedidos, sim ? QStringList{QStringLiteral("Hibernate False")} : QStringList{});
    }
    // The address is global and the fake bus it named is gone with the last round.
    DefinirBarramentoEnergia(QString());
}
