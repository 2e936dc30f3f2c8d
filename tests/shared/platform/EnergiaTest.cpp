// Hibernation against a fake systemd-logind on a private message bus.

#include "shared/platform/Energia.h"

#include "fixtures/LogindFalso.h"
#include "fixtures/TestEnv.h"
#include "shared/programa/Mensagem.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace tn;

namespace {

// Calls Hibernar against a fake logind with prepared answers and compares the sleep requests that
// the fake recorded. Each test points the code at a bus before calling it, and TearDown resets
// that address. Messages land in FMensagens and TearDown demands that there are none, so every
// test also checks silence.
class PowerManagement : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (QCoreApplication::instance() == nullptr) {
            // QCoreApplication keeps references to argc and argv for its whole life, so they are
            // static.
            static int argc = 1;
            static char nome[] = "shared_tests";
            static char* argv[] = {nome, nullptr};
            new QCoreApplication(argc, argv);
        }
    }
    void SetUp() override {
        DefinirExibidor([this](const QString& texto) { FMensagens.append(texto); });
    }
    void TearDown() override {
        DefinirBarramentoEnergia(QString());
        // The handler captures this fixture and has to go before the fixture does.
        DefinirExibidor({});
        EXPECT_TRUE(FMensagens.isEmpty()) << FMensagens.join(QLatin1Char('\n')).toStdString();
    }

    QStringList FMensagens;
};

} // namespace

TEST_F(PowerManagement, SleepsOnlyWhenTheSystemSaysYesAndNeverPrompts) {
    struct Caso {
        const char* parametros;
        bool suspender;
        QStringList pedidos;
    };
    // There is no falling back from one kind of sleep to the other: with hibernation "no" and
    // suspension "yes", a call with false requests nothing.
    const Caso casos[] = {
        {R"({"CanHibernate": "yes", "CanSuspend": "no"})", false, {"Hibernate False"}},
        {R"({"CanHibernate": "no", "CanSuspend": "yes"})", false, {}},
        {R"({"CanHibernate": "challenge"})", false, {}},
        {R"({"CanHibernate": "na"})", false, {}},
        {R"({"CanHibernate": "no", "CanSuspend": "yes"})", true, {"Suspend False"}},
        {R"({"CanHibernate": "yes", "CanSuspend": "no"})", true, {}},
    };
    for (const Caso& c : casos) {
        // A new fake per case starts with an empty record.
        tnt::LogindFalso logind;
        TN_REQUIRE(logind.Iniciar(QString::fromUtf8(c.parametros)), logind.Erro().toStdString());
        DefinirBarramentoEnergia(logind.Endereco());
        Hibernar(c.suspender);
        EXPECT_EQ(logind.PedidosDeSono(), c.pedidos) << c.parametros << " suspend=" << c.suspender;
        // Proves that the service was reached; otherwise an empty request list would prove
        // nothing.
        EXPECT_TRUE(logind.Chamadas().contains(QStringLiteral("CanHibernate")))
            << logind.Chamadas().join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(PowerManagement, MissingServiceOrBusIsSilent) {
    tnt::LogindFalso semLogind;
    TN_REQUIRE(semLogind.Iniciar(QString(), false), semLogind.Erro().toStdString());
    DefinirBarramentoEnergia(semLogind.Endereco());
    Hibernar(false);
    Hibernar(true);

    tnt::PastaTemporaria pasta;
    // A socket path in a fresh folder where nothing listens.
    DefinirBarramentoEnergia(QStringLiteral("unix:path=") + pasta.Arquivo(QStringLiteral("nada")));
    Hibernar(false);
}
