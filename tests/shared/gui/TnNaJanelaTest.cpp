// The hand-over a window's host makes: work from another thread runs on the
// window's thread while the caller waits, in the order it was asked, with
// its answer brought back; on the window's own thread it runs at once.
#include "shared/gui/TnNaJanela.h"

#include "shared/gui/AplicacaoTeste.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A host of the smallest kind: it only hands its calls to the window.
class TnHostTeste : private tn::TnNaJanela {
public:
    explicit TnHostTeste(QWidget& janela) : TnNaJanela(janela) {}

    // The thread the call ran on.
    QThread* Anotar(int numero) {
        return NaJanela([&] {
            FOrdem << numero;
            return QThread::currentThread();
        });
    }
    void Anotar3(int numero) {
        NaJanela([&] { FOrdem << numero; });
    }
    QList<int> Ordem() const { return FOrdem; }

private:
    QList<int> FOrdem;
};

bool Aguardar(QThread& thread) {
    QElapsedTimer t;
    t.start();
    while (!thread.isFinished() && t.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return thread.wait(1000);
}

} // namespace

TEST(TnNaJanela, WorkFromAnotherThreadRunsOnTheWindowsThreadInOrderAndIsWaitedFor) {
    tnt::App();
    QWidget janela;
    TnHostTeste host(janela);
    QList<QThread*> threads;
    QList<int> vistoAoVoltar;
    std::unique_ptr<QThread> trabalho(QThread::create([&] {
        for (int i = 1; i <= 3; ++i) {
            threads << host.Anotar(i);
            // The call has been carried out when it returns.
            vistoAoVoltar << static_cast<int>(host.Ordem().size());
        }
        host.Anotar3(4);
    }));
    trabalho->start();
    ASSERT_TRUE(Aguardar(*trabalho));
    EXPECT_EQ(host.Ordem(), (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(vistoAoVoltar, (QList<int>{1, 2, 3}));
    EXPECT_EQ(threads, (QList<QThread*>{janela.thread(), janela.thread(), janela.thread()}));
}

TEST(TnNaJanela, OnTheWindowsOwnThreadTheWorkRunsAtOnce) {
    tnt::App();
    QWidget janela;
    TnHostTeste host(janela);
    // No event loop runs here: a queued call would never be carried out.
    EXPECT_EQ(host.Anotar(7), QThread::currentThread());
    host.Anotar3(8);
    EXPECT_EQ(host.Ordem(), (QList<int>{7, 8}));
}
