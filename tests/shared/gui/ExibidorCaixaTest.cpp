// The shared code's messages (ExibirMensagem) in a window's box: opened on
// the window's thread over the window, the caller waiting until it is
// dismissed; without a window over no parent on the application's thread;
// back to stderr once the display is removed.
#include "shared/gui/ExibidorCaixa.h"

#include "shared/gui/AplicacaoTeste.h"
#include "shared/gui/CaixasGravador.h"
#include "shared/programa/Mensagem.h"

#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Also notes where each message box was opened.
struct TnCaixasOnde : tnt::CaixasGravador {
    QList<QWidget*> pais;
    QList<QThread*> threads;
    QStringList titulos;
    void Mensagem(QWidget* pai, const QString& titulo, const QString& t) override {
        pais << pai;
        threads << QThread::currentThread();
        titulos << titulo;
        CaixasGravador::Mensagem(pai, titulo, t);
    }
};

bool Aguardar(QThread& thread) {
    QElapsedTimer t;
    t.start();
    while (!thread.isFinished() && t.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return thread.wait(1000);
}

class MessagesInABox : public ::testing::Test {
protected:
    void SetUp() override { tnt::App(); }
    void TearDown() override { tn::DefinirExibidor({}); }
};

} // namespace

TEST_F(MessagesInABox, AMessageFromTheWorkThreadIsABoxOverTheWindowOnItsThread) {
    QWidget janela;
    TnCaixasOnde caixas;
    tn::ExibirMensagensEmCaixa(caixas, &janela);
    qsizetype vistasAoVoltar = -1;
    std::unique_ptr<QThread> trabalho(QThread::create([&] {
        tn::ExibirMensagem(QStringLiteral("Cópia de segurança em /bk/x.fdb.20211231"));
        vistasAoVoltar = caixas.informacoes.size();
    }));
    trabalho->start();
    ASSERT_TRUE(Aguardar(*trabalho));
    EXPECT_EQ(caixas.informacoes,
              QStringList{QStringLiteral("Cópia de segurança em /bk/x.fdb.20211231")});
    EXPECT_EQ(vistasAoVoltar, 1);
    EXPECT_EQ(caixas.pais, QList<QWidget*>{&janela});
    EXPECT_EQ(caixas.threads, QList<QThread*>{janela.thread()});
    // The program's title.
    EXPECT_EQ(caixas.titulos, QStringList{QString()});

    // From the window's thread itself, at once.
    tn::ExibirMensagem(QStringLiteral("Pronto"));
    EXPECT_EQ(caixas.informacoes.size(), 2);
}

TEST_F(MessagesInABox, WithoutAWindowTheBoxHasNoParentAndOpensOnTheApplicationsThread) {
    TnCaixasOnde caixas;
    tn::ExibirMensagensEmCaixa(caixas, nullptr);
    std::unique_ptr<QThread> trabalho(
        QThread::create([] { tn::ExibirMensagem(QStringLiteral("UDFs copiadas.")); }));
    trabalho->start();
    ASSERT_TRUE(Aguardar(*trabalho));
    EXPECT_EQ(caixas.informacoes, QStringList{QStringLiteral("UDFs copiadas.")});
    EXPECT_EQ(caixas.pais, QList<QWidget*>{nullptr});
    EXPECT_EQ(caixas.threads, QList<QThread*>{qApp->thread()});
}

TEST_F(MessagesInABox, OnceRemovedNoBoxIsOpened) {
    TnCaixasOnde caixas;
    tn::ExibirMensagensEmCaixa(caixas, nullptr);
    tn::DefinirExibidor({});
    tn::ExibirMensagem(QStringLiteral("para o stderr"));
    EXPECT_TRUE(caixas.informacoes.isEmpty());
}
