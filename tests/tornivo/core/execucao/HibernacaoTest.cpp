// The end of a run that asks for hibernation, against a fake logind.

#include "tornivo/core/execucao/Hibernacao.h"

#include "fixtures/LogindFalso.h"
#include "fixtures/TestEnv.h"
#include "shared/platform/Energia.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace tn;
using namespace tn::tornivo;

namespace {

// A host that only answers the countdown.
class HostContagem : public TnHostExecucao {
public:
    // The answer is fixed when the host is built, so each case decides beforehand whether the
    // countdown runs out or is stopped.
    explicit HostContagem(bool sim) : FSim(sim) {}
    void Status(const QString&) override {}
    void Progresso(qint64, qint64) override {}
    void Mensagem(const QString& texto) override { Mensagens << texto; }
    bool Pergunta(const QString&, const QString&) override { return false; }
    // Keeps the seconds asked for, so the test sees both whether a countdown was shown and how
    // long it was.
    bool ContagemRegressiva(int segundos) override {
        Contagens << segundos;
        return FSim;
    }
    void CampoAlterado(const QString&, const QString&) override {}

    QList<int> Contagens;
    QStringList Mensagens;

private:
    bool FSim;
};

} // namespace

TEST(HibernarAoFinalizar, CountdownDecidesAndOnlyATickedJobAsks) {
    // Qt allows one application object per process, so one is made only if no other test has done
    // so.
    if (QCoreApplication::instance() == nullptr) {
        // QCoreApplication keeps referring to argc and argv for its whole life, hence the statics;
        // the object itself stays until the process ends.
        static int argc = 1;
        static char nome[] = "tornivo_core_tests";
        static char* argv[] = {nome, nullptr};
        new QCoreApplication(argc, argv);
    }
    struct Caso {
        bool marcado;
        bool sim;
        QList<int> contagens;
        QStringList pedidos;
    };
    const Caso casos[] = {
        {false, true, {}, {}},
        {true, false, {30}, {}},
        {true, true, {30}, {"Hibernate False"}},
    };
    for (const Caso& c : casos) {
        // A new fake for each case, so requests from one case cannot be counted in the next.
        tnt::LogindFalso logind;
        TN_REQUIRE(logind.Iniciar(), logind.Erro().toStdString());
        DefinirBarramentoEnergia(logind.Endereco());
        TnTrabalho trabalho = TnTrabalho::Padrao();
        trabalho.CheckBoxHibernar = c.marcado;
        HostContagem host(c.sim);
        HibernarAoFinalizar(trabalho, host);
        EXPECT_EQ(host.Contagens, c.contagens) << c.marcado << c.sim;
        EXPECT_EQ(logind.PedidosDeSono(), c.pedidos) << c.marcado << c.sim;
        EXPECT_TRUE(host.Mensagens.isEmpty());
    }
    // The last fake ended with the loop body, so its address must not stay set for later tests.
    DefinirBarramentoEnergia(QString());
}
