// The real dialogs behind the window's seam, answered through the widgets a
// person would use.

#include "tornivo/gui/TnDialogos.h"

#include "JanelaTeste.h"
#include "fixtures/TestEnv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tn;

using tnt::QuandoAbrir;

TEST(Dialogos, QuestionShowsTheTextTitledWithTheProgram) {
    for (bool sim : {true, false}) {
        QString texto, titulo;
        QuandoAbrir<QMessageBox>([&](QMessageBox* m) {
            texto = m->text();
            titulo = m->windowTitle();
            m->button(sim ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        EXPECT_EQ(
            DialogosPadrao().Confirmar(nullptr, QString(), QStringLiteral("Cancelar Tornivo?")),
            sim);
        EXPECT_EQ(texto, QStringLiteral("Cancelar Tornivo?"));
        EXPECT_EQ(titulo, QStringLiteral("Tornivo"));
    }
}

TEST(Dialogos, SaveDialogProposesTheFileAndAddsTheExtension) {
    tnt::PastaTemporaria pasta;
    const QString atual = pasta.escrever(QStringLiteral("job.tnv"), "x");
    QString proposto;
    QuandoAbrir<QFileDialog>([&](QFileDialog* d) {
        proposto = d->selectedFiles().value(0);
        d->selectFile(pasta.arquivo(QStringLiteral("noite")));
        QMetaObject::invokeMethod(d, "accept");
    });
    EXPECT_EQ(DialogosPadrao().EscolherArquivoGravar(nullptr, atual),
              pasta.arquivo(QStringLiteral("noite.tnv")));
    EXPECT_EQ(proposto, atual);

    QuandoAbrir<QFileDialog>([](QFileDialog* d) { d->reject(); });
    EXPECT_EQ(DialogosPadrao().EscolherArquivoGravar(nullptr, atual), QString());
}
