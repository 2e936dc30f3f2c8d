// Where the main window goes on after an error, the error leaves a warning
// of "tornivo.gui" with its text.

#include "tornivo/gui/LogGui.h"

#include "fixtures/TestEnv.h"
#include "fixtures/TnCapturaLog.h"
#include "shared/platform/linux/TnAgendadorCrontab.h"
#include "shared/programa/TnErro.h"
#include "tornivo/gui/Tarefas.h"
#include "tornivo/gui/TnfrmBackup.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace tn;
using namespace tn::tornivo;

namespace {
const QString kCategoria = QStringLiteral("tornivo.gui");
}

TEST(LogGui, AFileTypeThatCannotBeRegisteredLeavesAWarningAndTheWindowOpens) {
    tnt::TnCapturaLog log;
    TnDependencias dependencias;
    // The error is thrown while the window is being constructed. If the constructor let it out,
    // the test would end there and the checks below would not run.
    dependencias.registrarTipo = [] { throw TnErro(QStringLiteral("sem direitos")); };
    TnfrmBackup janela({QCoreApplication::applicationFilePath()}, std::move(dependencias));
    // Compares the whole list, so a second warning in the category fails too.
    EXPECT_EQ(
        log.Linhas(kCategoria, QtWarningMsg),
        QStringList{QStringLiteral("o tipo de arquivo .tnv não foi registrado: sem direitos")});
    EXPECT_EQ(janela.objectName(), QStringLiteral("nfrmBackup"));
}

TEST(LogGui, AJobThatCannotBeRemovedLeavesAWarning) {
    tnt::PastaTemporaria pasta;
    // The test creates no program at this path, so the scheduler has nothing to run.
    TnAgendadorCrontab quebrado(pasta.Arquivo(QStringLiteral("sem-crontab")));
    DefinirAgendador(&quebrado);
    tnt::TnCapturaLog log;
    ExcluirTarefa(QStringLiteral("DIARIO.job"));
    // The scheduler is a local object, so the global pointer is reset before the ASSERT below,
    // which leaves the test when it fails.
    DefinirAgendador(nullptr);
    const QStringList avisos = log.Linhas(kCategoria, QtWarningMsg);
    ASSERT_EQ(avisos.size(), 1) << log.Linhas().join('\n').toStdString();
    EXPECT_TRUE(avisos[0].startsWith(QStringLiteral("o agendamento DIARIO.job não foi excluído: ")))
        << avisos[0].toStdString();
}
