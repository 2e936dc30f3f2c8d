// The Firebird client replaces the signal handlers when it attaches a
// database; a SIGTERM must still reach the program's own handler.
#include "shared/platform/SinaisEncerramento.h"

#include "fendral/core/banco/TnConexaoFirebird.h"
#include "fixtures/BancoFirebird.h"
#include "fixtures/TestEnv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QSqlDatabase>

#include <gtest/gtest.h>

#include <csignal>

using namespace tn;
using namespace tn::fendral;

namespace {

TEST(SinaisEncerramento, TermAndIntReachTheProgramAfterTheClientAttached) {
    TN_REQUIRE(tnt::BancoFirebird::Disponivel(), "isql-fb and the embedded engine");
    TN_REQUIRE(QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE")), "Qt's QIBASE driver");
    // QCoreApplication keeps references to argc and argv, so both are locals that outlive it.
    int argc = 1;
    char nome[] = "teste";
    char* argv[] = {nome, nullptr};
    QCoreApplication app(argc, argv);
    tnt::PastaTemporaria pasta;
    const QString banco = pasta.Arquivo(QStringLiteral("x.fdb"));
    ASSERT_TRUE(tnt::BancoFirebird::Criar(banco));

    QObject dono;
    QList<int> recebidos;
    // Installed before the attach on purpose: the client then replaces handlers that are already
    // in place, which is the situation under test.
    ASSERT_TRUE(InstalarSinaisEncerramento(&dono, [&](int s) { recebidos << s; }));
    {
        TnConexaoFirebird db({banco, QStringLiteral("SYSDBA"), QString()});
        db.Valor(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
    }
    // By the time of the first raise the connection is closed again, but handlers the client
    // changed would stay changed.
    for (int sinal : {SIGTERM, SIGINT}) {
        ASSERT_EQ(::raise(sinal), 0);
        const QDeadlineTimer prazo(5000);
        // The callback is awaited through the event loop, so events are pumped until the signal
        // shows up or its own five seconds run out.
        while (!recebidos.contains(sinal) && !prazo.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }
    // Comparing the whole list also catches a signal delivered twice.
    EXPECT_EQ(recebidos, (QList<int>{SIGTERM, SIGINT}));
}

} // namespace
