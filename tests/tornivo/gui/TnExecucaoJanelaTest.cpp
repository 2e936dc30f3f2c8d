// A run started from the window on the offscreen platform: the window keeps
// working while the run waits in a command line, the start button does
// nothing then, the progress bar is there for every run, cancel stops the
// run, and the run's own edits of the job reach the window without
// overwriting what the user typed meanwhile.

#include "fixtures/TestEnv.h"
#include "fixtures/TnDataHoraDeTeste.h"
#include "shared/programa/Programa.h"
#include "tornivo/core/execucao/TnTravaTrabalho.h"
#include "tornivo/gui/JanelaTeste.h"
#include "tornivo/gui/TnfrmBackup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tn;
using namespace tn::tornivo;

namespace {

struct RunInTheWindow : ::testing::Test {
    // Archives are named by this moment: 2021-12-31 15:30, 2112311530*.zip.
    tnt::TnDataHoraDeTeste relogio{tnt::MomentoFixo()};
    tnt::PastaTemporaria pasta;
    std::shared_ptr<tnt::DialogosRoteiro> dialogos = std::make_shared<tnt::DialogosRoteiro>();
    std::unique_ptr<TnfrmBackup> j;
    QString rodando, liberar, destino;

    void SetUp() override {
        DefinirPastaPrograma(pasta.Caminho());
        rodando = pasta.Arquivo(QStringLiteral("rodando"));
        liberar = pasta.Arquivo(QStringLiteral("liberar"));
        destino = pasta.Caminho() + QStringLiteral("/bk");
        pasta.Escrever(QStringLiteral("dados/a.txt"), QByteArray(2000, 'a'));
        // The job's command line waits for the test: the run is then
        // certainly going on while the test looks at the window.
        const QString espera = pasta.Escrever(
            QStringLiteral("espera.sh"), "echo x >> '" + rodando.toUtf8() + "'\nwhile [ ! -e '" +
                                             liberar.toUtf8() + "' ]; do sleep 0.02; done\n");
        j = tnt::AbrirJanela({pasta.Arquivo(QStringLiteral("job.tnv"))}, dialogos);
        j->MemoLinhaComando->setPlainText(espera);
        j->MemoBackup->setPlainText(pasta.Caminho() + QStringLiteral("/dados/\n\n"));
        j->EditDestino->setPlainText(destino);
    }
    void TearDown() override {
        QFile(liberar).open(QIODevice::WriteOnly);
        if (j) {
            tnt::Aguardar([&] { return !j->EmExecucao(); });
        }
        j.reset();
        DefinirPastaPrograma(QString());
    }
    bool AguardarComando() {
        return tnt::Aguardar([&] { return QFileInfo::exists(rodando); });
    }
    int Inicios() const { return static_cast<int>(tnt::LerArquivo(rodando).count('\n')); }
};

TEST_F(RunInTheWindow, WindowKeepsWorkingAndTheStartButtonCannotReenter) {
    j->ButtonIniciarTornivo->click();
    ASSERT_TRUE(AguardarComando());
    EXPECT_TRUE(j->EmExecucao());
    EXPECT_TRUE(j->ProgressBarTornivo->isVisible());
    EXPECT_EQ(j->Label7->text(), QStringLiteral("Linhas de comando"));
    // The window's own thread is free: its timers fire and fields can be
    // typed into while the run waits.
    bool disparou = false;
    QTimer::singleShot(0, j.get(), [&] { disparou = true; });
    ASSERT_TRUE(tnt::Aguardar([&] { return disparou; }));
    j->MemoExclusao->setPlainText(QStringLiteral("*.tmp"));
    j->ButtonIniciarTornivo->click();
    j->ButtonIniciarTornivo->click();

    QFile(liberar).open(QIODevice::WriteOnly);
    ASSERT_TRUE(tnt::Aguardar([&] { return !j->EmExecucao(); }));
    EXPECT_EQ(Inicios(), 1);
    EXPECT_TRUE(dialogos->Vistos.isEmpty()) << dialogos->Vistos.join('|').toStdString();
    EXPECT_TRUE(QFileInfo::exists(destino + QStringLiteral("/2112311530.zip")));
    EXPECT_TRUE(j->Label7->text().startsWith(QStringLiteral("Backup Finalizado! Com ")))
        << j->Label7->text().toStdString();
    EXPECT_FALSE(j->ProgressBarTornivo->isVisible());
    // The run's edits reached the window and count as edits of the job.
    EXPECT_EQ(j->EditDestino->toPlainText(), destino + QLatin1Char('/'));
    EXPECT_EQ(j->MemoBackup->toPlainText(), pasta.Caminho() + QStringLiteral("/dados/"));
    EXPECT_TRUE(j->FChanged());

    // The next run shows the bar again.
    QFile::remove(liberar);
    j->ButtonIniciarTornivo->click();
    ASSERT_TRUE(tnt::Aguardar([&] { return Inicios() == 2; }));
    EXPECT_TRUE(j->ProgressBarTornivo->isVisible());
}

TEST_F(RunInTheWindow, WhatTheUserTypedDuringTheRunIsNotOverwritten) {
    j->ButtonIniciarTornivo->click();
    ASSERT_TRUE(AguardarComando());
    j->MemoBackup->setPlainText(QStringLiteral("/outra/fonte/\n\n"));
    QFile(liberar).open(QIODevice::WriteOnly);
    ASSERT_TRUE(tnt::Aguardar([&] { return !j->EmExecucao(); }));
    EXPECT_EQ(j->MemoBackup->toPlainText(), QStringLiteral("/outra/fonte/\n\n"));
    // The run packed what it read at its start.
    EXPECT_TRUE(QFileInfo::exists(destino + QStringLiteral("/2112311530.zip")));
}

TEST_F(RunInTheWindow, CancelDuringACommandLineStopsTheRun) {
    j->ButtonIniciarTornivo->click();
    ASSERT_TRUE(AguardarComando());
    dialogos->Respostas = {false};
    j->ButtonCancelarTornivo->click();
    EXPECT_TRUE(j->EmExecucao());
    dialogos->Respostas = {true};
    j->ButtonCancelarTornivo->click();
    ASSERT_TRUE(tnt::Aguardar([&] { return !j->EmExecucao(); }));
    EXPECT_EQ(dialogos->Vistos,
              (QStringList{QStringLiteral("pergunta: Cancelar Tornivo?"),
                           QStringLiteral("pergunta: Cancelar Tornivo?"),
                           QStringLiteral("mensagem: Backup cancelado pelo usuário."),
                           QStringLiteral("pergunta: Backup cancelado pelo usuário.")}));
    // Nothing was planned or packed, so no archive of the same name was
    // touched either.
    EXPECT_FALSE(QFileInfo::exists(destino + QStringLiteral("/2112311530.zip")));
    EXPECT_TRUE(j->isVisible());
}

} // namespace

// The window's run and the unattended one share the job's lock: with another
// run of the job going on, the button says so and does nothing else.
TEST_F(RunInTheWindow, AnotherRunOfTheJobGoingOnIsNamedAndNothingIsDone) {
    const tn::tornivo::TnTravaTrabalho outra(pasta.Arquivo(QStringLiteral("job.tnv")));
    j->ButtonIniciarTornivo->click();
    ASSERT_TRUE(tnt::Aguardar([&] { return !j->EmExecucao(); }));
    EXPECT_EQ(dialogos->Erros(),
              QStringList{QStringLiteral("Já existe um backup deste trabalho em andamento "
                                         "(processo %1).")
                              .arg(QCoreApplication::applicationPid())});
    EXPECT_FALSE(QFileInfo::exists(rodando));
    EXPECT_FALSE(QFileInfo::exists(destino));
}
