// Tornivo's own real dialogs behind the window's seam, answered through the
// widgets a person would use. (The message boxes they share with Fendral
// are tried in tests/shared/gui.)

#include "fixtures/TestEnv.h"
#include "shared/gui/CaixaLongaTeste.h"
#include "tornivo/gui/JanelaTeste.h"
#include "tornivo/gui/TnDialogosQt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tn;
using namespace tn::tornivo;

using tnt::QuandoAbrir;

TEST(TnDialogos, SaveDialogProposesTheFileAndAddsTheExtension) {
    tnt::PastaTemporaria pasta;
    const QString atual = pasta.Escrever(QStringLiteral("job.tnv"), "x");
    QString proposto;
    QuandoAbrir<QFileDialog>([&](QFileDialog* d) {
        proposto = d->selectedFiles().value(0);
        d->selectFile(pasta.Arquivo(QStringLiteral("noite")));
        QMetaObject::invokeMethod(d, "accept");
    });
    EXPECT_EQ(TnDialogosQt().EscolherArquivoGravar(nullptr, atual),
              pasta.Arquivo(QStringLiteral("noite.tnv")));
    EXPECT_EQ(proposto, atual);

    QuandoAbrir<QFileDialog>([](QFileDialog* d) { d->reject(); });
    EXPECT_EQ(TnDialogosQt().EscolherArquivoGravar(nullptr, atual), QString());
}

// A run's error list of thousands of lines asked with three answers: the
// shared box that fits the screen and scrolls, whole text inside, the same
// buttons and answers as a short one.
TEST(TnDialogos, ALongThreeAnswerQuestionScrollsInABoxThatFitsTheScreenWithTheSameAnswers) {
    const QString longo = tnt::ListaErrosLonga();
    struct Caso {
        const char* nome;
        // The button pressed; NoButton closes the box.
        QDialogButtonBox::StandardButton botao;
        TnResposta esperado;
    };
    const Caso casos[] = {
        {"three answers, No", QDialogButtonBox::No, TnResposta::Nao},
        {"three answers, Yes", QDialogButtonBox::Yes, TnResposta::Sim},
        {"three answers, Cancel", QDialogButtonBox::Cancel, TnResposta::Cancelar},
        {"three answers closed", QDialogButtonBox::NoButton, TnResposta::Cancelar},
    };
    for (const Caso& c : casos) {
        const auto vista = tnt::LerCaixaAoAbrir(c.botao);
        EXPECT_EQ(TnDialogosQt().PerguntarSimNaoCancelar(nullptr, QString(), longo), c.esperado)
            << c.nome;
        EXPECT_EQ(vista->nome, QStringLiteral("CaixaTextoLongo")) << c.nome;
        EXPECT_EQ(vista->titulo, QStringLiteral("Tornivo")) << c.nome;
        EXPECT_EQ(vista->texto,
                  QString(longo).replace(QStringLiteral("\r\n"), QStringLiteral("\n")))
            << c.nome;
        EXPECT_LE(vista->altura, QGuiApplication::primaryScreen()->availableSize().height())
            << c.nome;
        EXPECT_EQ(vista->botoes.size(), 3) << c.nome;
    }
}

// A short one keeps the message box: Sim, Não and Cancelar, titled with
// the program; Escape cancels.
TEST(TnDialogos, AShortThreeAnswerQuestionIsAMessageBoxWithThreeAnswers) {
    struct Caso {
        const char* nome;
        QMessageBox::StandardButton botao; // NoButton: Escape
        TnResposta esperado;
    };
    const Caso casos[] = {
        {"Yes", QMessageBox::Yes, TnResposta::Sim},
        {"No", QMessageBox::No, TnResposta::Nao},
        {"Cancel", QMessageBox::Cancel, TnResposta::Cancelar},
        {"Escape", QMessageBox::NoButton, TnResposta::Cancelar},
    };
    for (const Caso& c : casos) {
        QString texto, titulo;
        int botoes = 0;
        QuandoAbrir<QMessageBox>([&](QMessageBox* m) {
            texto = m->text();
            titulo = m->windowTitle();
            botoes = static_cast<int>(m->buttons().size());
            if (c.botao == QMessageBox::NoButton) {
                QTest::keyClick(m, Qt::Key_Escape);
            } else {
                m->button(c.botao)->click();
            }
        });
        EXPECT_EQ(TnDialogosQt().PerguntarSimNaoCancelar(
                      nullptr, QString(),
                      QStringLiteral("O agendamento \"x\" já existe.\r\nDejeja altear?")),
                  c.esperado)
            << c.nome;
        EXPECT_EQ(texto, QStringLiteral("O agendamento \"x\" já existe.\nDejeja altear?"))
            << c.nome;
        EXPECT_EQ(titulo, QStringLiteral("Tornivo")) << c.nome;
        EXPECT_EQ(botoes, 3) << c.nome;
    }
}
