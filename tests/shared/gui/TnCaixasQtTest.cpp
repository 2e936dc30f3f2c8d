// The real message boxes both programs show, answered through the widgets a
// person would use: titles, texts, icons, buttons and answers, the long text
// that scrolls in a box that fits the screen, and the arrow over a busy
// cursor.
#include "shared/gui/TnCaixasQt.h"

#include "shared/gui/CaixaLongaTeste.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace tn;
using tnt::QuandoAbrir;

namespace {

const QString kTitulo = QStringLiteral("Programa de Teste");

class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        tnt::App();
        FTituloAntes = QGuiApplication::applicationDisplayName();
        QGuiApplication::setApplicationDisplayName(kTitulo);
    }
    void TearDown() override { QGuiApplication::setApplicationDisplayName(FTituloAntes); }

    QString FTituloAntes;
};

} // namespace

TEST_F(MessageBoxes, QuestionShowsTheTextTitledWithTheProgram) {
    for (bool sim : {true, false}) {
        QString texto, titulo;
        QMessageBox::Icon icone = QMessageBox::NoIcon;
        QuandoAbrir<QMessageBox>([&](QMessageBox* m) {
            texto = m->text();
            titulo = m->windowTitle();
            icone = m->icon();
            m->button(sim ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        EXPECT_EQ(TnCaixasQt().Confirmar(nullptr, QString(), QStringLiteral("Cancelar Tornivo?")),
                  sim);
        EXPECT_EQ(texto, QStringLiteral("Cancelar Tornivo?"));
        EXPECT_EQ(titulo, kTitulo);
        EXPECT_EQ(icone, QMessageBox::Question);
    }
}

TEST_F(MessageBoxes, AQuestionOffersSimAndNaoWithSimFirstAndEscapeAnswersNao) {
    QMessageBox::StandardButtons botoes;
    QString titulo;
    bool simPadrao = false;
    QuandoAbrir<QMessageBox>([&](QMessageBox* m) {
        botoes = m->standardButtons();
        titulo = m->windowTitle();
        simPadrao = m->defaultButton() == m->button(QMessageBox::Yes);
        QTest::keyClick(m, Qt::Key_Escape);
    });
    EXPECT_FALSE(TnCaixasQt().Confirmar(nullptr, QStringLiteral("Mirvane - Backup"),
                                        QStringLiteral("Repetir as cópias?")));
    EXPECT_EQ(botoes, QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(simPadrao);
    // A title given is the title shown.
    EXPECT_EQ(titulo, QStringLiteral("Mirvane - Backup"));
}

// Messages, warnings and errors: OK alone, the program's title (or the one
// given to a message), their icon, and the engines' CR LF as line breaks.
TEST_F(MessageBoxes, MessagesWarningsAndErrorsHaveTheirIconAndOneOk) {
    enum Chamada { Mensagem, MensagemSemIcone, MensagemTitulada, Aviso, Erro };
    struct Caso {
        const char* nome;
        Chamada chamada;
        QMessageBox::Icon icone;
        QString titulo;
    };
    const Caso casos[] = {
        {"message", Mensagem, QMessageBox::Information, kTitulo},
        {"message without icon", MensagemSemIcone, QMessageBox::NoIcon, kTitulo},
        {"message with a title", MensagemTitulada, QMessageBox::Information,
         QStringLiteral("Mirvane")},
        {"warning", Aviso, QMessageBox::Warning, kTitulo},
        {"error", Erro, QMessageBox::Critical, kTitulo},
    };
    const QString texto = QStringLiteral("Banco verificado.\r\nNenhum erro encontrado.");
    for (const Caso& c : casos) {
        QString visto, titulo;
        QMessageBox::Icon icone = QMessageBox::NoIcon;
        QMessageBox::StandardButtons botoes;
        QuandoAbrir<QMessageBox>([&](QMessageBox* m) {
            visto = m->text();
            titulo = m->windowTitle();
            icone = m->icon();
            botoes = m->standardButtons();
            m->button(QMessageBox::Ok)->click();
        });
        switch (c.chamada) {
        case Mensagem:
            TnCaixasQt().Mensagem(nullptr, QString(), texto);
            break;
        case MensagemSemIcone:
            TnCaixasQt(QMessageBox::NoIcon).Mensagem(nullptr, QString(), texto);
            break;
        case MensagemTitulada:
            TnCaixasQt().Mensagem(nullptr, QStringLiteral("Mirvane"), texto);
            break;
        case Aviso:
            TnCaixasQt().Avisar(nullptr, texto);
            break;
        case Erro:
            TnCaixasQt().MostrarErro(nullptr, texto);
            break;
        }
        EXPECT_EQ(visto, QStringLiteral("Banco verificado.\nNenhum erro encontrado.")) << c.nome;
        EXPECT_EQ(titulo, c.titulo) << c.nome;
        EXPECT_EQ(icone, c.icone) << c.nome;
        EXPECT_EQ(botoes, QMessageBox::StandardButtons(QMessageBox::Ok)) << c.nome;
    }
}

// A run's error list of thousands of lines: a box that fits the screen and
// scrolls, whole text inside, the same buttons and answers as a short one.
TEST_F(MessageBoxes, ALongTextScrollsInABoxThatFitsTheScreenWithTheSameAnswers) {
    const QString longo = tnt::ListaErrosLonga();
    enum Chamada { Confirmar, Mensagem, Aviso, Erro };
    struct Caso {
        const char* nome;
        Chamada chamada;
        // The button pressed; NoButton closes the box.
        QDialogButtonBox::StandardButton botao;
        bool esperado;
    };
    const Caso casos[] = {
        {"retry question, Yes", Confirmar, QDialogButtonBox::Yes, true},
        {"retry question, No", Confirmar, QDialogButtonBox::No, false},
        {"retry question closed", Confirmar, QDialogButtonBox::NoButton, false},
        {"end-of-run message", Mensagem, QDialogButtonBox::Ok, false},
        {"warning", Aviso, QDialogButtonBox::Ok, false},
        {"error", Erro, QDialogButtonBox::Ok, false},
    };
    for (const Caso& c : casos) {
        const auto vista = tnt::LerCaixaAoAbrir(c.botao);
        bool r = false;
        switch (c.chamada) {
        case Confirmar:
            r = TnCaixasQt().Confirmar(nullptr, QString(), longo);
            break;
        case Mensagem:
            TnCaixasQt().Mensagem(nullptr, QString(), longo);
            break;
        case Aviso:
            TnCaixasQt().Avisar(nullptr, longo);
            break;
        case Erro:
            TnCaixasQt().MostrarErro(nullptr, longo);
            break;
        }
        EXPECT_EQ(r, c.esperado) << c.nome;
        EXPECT_EQ(vista->nome, QStringLiteral("CaixaTextoLongo")) << c.nome;
        EXPECT_EQ(vista->titulo, kTitulo) << c.nome;
        EXPECT_EQ(vista->texto,
                  QString(longo).replace(QStringLiteral("\r\n"), QStringLiteral("\n")))
            << c.nome;
        EXPECT_LE(vista->altura, QGuiApplication::primaryScreen()->availableSize().height())
            << c.nome;
        const int esperados = c.chamada == Confirmar ? 2 : 1;
        EXPECT_EQ(vista->botoes.size(), esperados) << c.nome;
    }
    // A short text keeps the plain message box.
    QString classe;
    QuandoAbrir<QDialog>([&](QDialog* d) {
        classe = QString::fromLatin1(d->metaObject()->className());
        d->reject();
    });
    TnCaixasQt().Mensagem(nullptr, QString(), QStringLiteral("Backup Finalizado!"));
    EXPECT_EQ(classe, QStringLiteral("QMessageBox"));
}

// The wizard shows a busy cursor while it works; a box it opens meanwhile
// has the arrow, and the busy cursor comes back when the box is closed.
TEST_F(MessageBoxes, ABoxOverABusyCursorShowsTheArrow) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Qt::CursorShape durante = Qt::WaitCursor;
    QuandoAbrir<QMessageBox>([&](QMessageBox* m) {
        durante = QApplication::overrideCursor()->shape();
        m->button(QMessageBox::Ok)->click();
    });
    TnCaixasQt().MostrarErro(nullptr, QStringLiteral("Falha"));
    EXPECT_EQ(durante, Qt::ArrowCursor);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QApplication::restoreOverrideCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Without a busy cursor none is set for the box.
    bool algum = true;
    QuandoAbrir<QMessageBox>([&](QMessageBox* m) {
        algum = QApplication::overrideCursor() != nullptr;
        m->button(QMessageBox::Ok)->click();
    });
    TnCaixasQt().Mensagem(nullptr, QString(), QStringLiteral("Pronto"));
    EXPECT_FALSE(algum);
}
