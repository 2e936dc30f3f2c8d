// The real dialogs behind the window's seam, answered through the widgets a
// person would use.

#include "tornivo/gui/TnDialogos.h"

#include "tornivo/gui/JanelaTeste.h"
#include "fixtures/TestEnv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tn;
using namespace tn::tornivo;

using tnt::QuandoAbrir;

TEST(TnDialogos, QuestionShowsTheTextTitledWithTheProgram) {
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

TEST(TnDialogos, SaveDialogProposesTheFileAndAddsTheExtension) {
    tnt::PastaTemporaria pasta;
    const QString atual = pasta.Escrever(QStringLiteral("job.tnv"), "x");
    QString proposto;
    QuandoAbrir<QFileDialog>([&](QFileDialog* d) {
        proposto = d->selectedFiles().value(0);
        d->selectFile(pasta.Arquivo(QStringLiteral("noite")));
        QMetaObject::invokeMethod(d, "accept");
    });
    EXPECT_EQ(DialogosPadrao().EscolherArquivoGravar(nullptr, atual),
              pasta.Arquivo(QStringLiteral("noite.tnv")));
    EXPECT_EQ(proposto, atual);

    QuandoAbrir<QFileDialog>([](QFileDialog* d) { d->reject(); });
    EXPECT_EQ(DialogosPadrao().EscolherArquivoGravar(nullptr, atual), QString());
}

// A run's error list of thousands of lines: a box that fits the screen and
// scrolls, whole text inside, the same buttons and answers as a short one.
TEST(TnDialogos, ALongTextScrollsInABoxThatFitsTheScreenWithTheSameAnswers) {
    QStringList linhas;
    for (int i = 0; i < 5000; ++i) {
        linhas << QStringLiteral("Erro ao copiar /bk/2112311530_%1.zip para /falta/: "
                                 "Arquivo ou diretório inexistente")
                      .arg(i);
    }
    const QString longo = linhas.join(QStringLiteral("\r\n"));
    enum Chamada { Confirmar, SimNaoCancelar, Mensagem, TnErro };
    struct Caso {
        const char* nome;
        Chamada chamada;
        // The button pressed; NoButton closes the box.
        QDialogButtonBox::StandardButton botao;
        int esperado; // bool or TnResposta as int
    };
    const Caso casos[] = {
        {"retry question, Yes", Confirmar, QDialogButtonBox::Yes, 1},
        {"retry question, No", Confirmar, QDialogButtonBox::No, 0},
        {"retry question closed", Confirmar, QDialogButtonBox::NoButton, 0},
        {"three answers, No", SimNaoCancelar, QDialogButtonBox::No,
         static_cast<int>(TnResposta::Nao)},
        {"three answers, Yes", SimNaoCancelar, QDialogButtonBox::Yes,
         static_cast<int>(TnResposta::Sim)},
        {"three answers closed", SimNaoCancelar, QDialogButtonBox::NoButton,
         static_cast<int>(TnResposta::Cancelar)},
        {"end-of-run message", Mensagem, QDialogButtonBox::Ok, 0},
        {"error", TnErro, QDialogButtonBox::Ok, 0},
    };
    for (const Caso& c : casos) {
        QString texto, titulo, nomeCaixa;
        QList<QDialogButtonBox::StandardButton> botoes;
        int altura = 0;
        QuandoAbrir<QDialog>([&](QDialog* d) {
            nomeCaixa = d->objectName();
            titulo = d->windowTitle();
            altura = d->frameGeometry().height();
            if (auto* area = d->findChild<QPlainTextEdit*>()) {
                texto = area->toPlainText();
            }
            auto* caixa = d->findChild<QDialogButtonBox*>();
            if (caixa == nullptr) {
                d->reject();
                return;
            }
            for (QAbstractButton* b : caixa->buttons()) {
                botoes << caixa->standardButton(b);
            }
            if (c.botao == QDialogButtonBox::NoButton) {
                d->reject();
            } else {
                caixa->button(c.botao)->click();
            }
        });
        int r = 0;
        switch (c.chamada) {
        case Confirmar:
            r = DialogosPadrao().Confirmar(nullptr, QString(), longo) ? 1 : 0;
            break;
        case SimNaoCancelar:
            r = static_cast<int>(
                DialogosPadrao().PerguntarSimNaoCancelar(nullptr, QString(), longo));
            break;
        case Mensagem:
            DialogosPadrao().Mensagem(nullptr, QString(), longo);
            break;
        case TnErro:
            DialogosPadrao().TnErro(nullptr, longo);
            break;
        }
        EXPECT_EQ(r, c.esperado) << c.nome;
        EXPECT_EQ(nomeCaixa, QStringLiteral("CaixaTextoLongo")) << c.nome;
        EXPECT_EQ(titulo, QStringLiteral("Tornivo")) << c.nome;
        EXPECT_EQ(texto, QString(longo).replace(QStringLiteral("\r\n"), QStringLiteral("\n")))
            << c.nome;
        EXPECT_LE(altura, QGuiApplication::primaryScreen()->availableSize().height()) << c.nome;
        const int esperados = c.chamada == Confirmar ? 2 : c.chamada == SimNaoCancelar ? 3 : 1;
        EXPECT_EQ(botoes.size(), esperados) << c.nome;
    }
    // A short text keeps the plain message box.
    QString classe;
    QuandoAbrir<QDialog>([&](QDialog* d) {
        classe = QString::fromLatin1(d->metaObject()->className());
        d->reject();
    });
    DialogosPadrao().Mensagem(nullptr, QString(), QStringLiteral("Backup Finalizado!"));
    EXPECT_EQ(classe, QStringLiteral("QMessageBox"));
}
