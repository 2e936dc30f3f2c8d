// The run tells its host where it stands among the steps this job has
// ("Etapa 3 de 6: Compactando"), counting only the steps the job asks for.

#include "tornivo/core/ExecucaoTeste.h"

#include <gtest/gtest.h>

using namespace tn::tornivo;

TEST(EtapasDaExecucao, TheRunCountsOnlyTheStepsTheJobHas) {
    tnt::TnDataHoraDeTeste relogio{tnt::MomentoFixo()};
    tnt::PastaTemporaria pasta;
    pasta.Escrever(QStringLiteral("origem/a.txt"), "a");
    const QString origem = pasta.Arquivo(QStringLiteral("origem/"));
    const QString d1 = pasta.Arquivo(QStringLiteral("d1/"));
    const QString d2 = pasta.Arquivo(QStringLiteral("d2/"));
    struct Caso {
        const char* nome;
        QStringList destinos;
        QString linhas;
        QStringList esperadas;
    };
    const Caso casos[] = {
        {"one folder", {d1}, {}, {QStringLiteral("1/1 Compactando"), QStringLiteral("fim")}},
        {"a copy and a command line",
         {d1, d2},
         QStringLiteral("true"),
         {QStringLiteral("1/3 Linhas de comando"), QStringLiteral("2/3 Compactando"),
          QStringLiteral("3/3 Copiando"), QStringLiteral("fim")}},
    };
    for (const Caso& c : casos) {
        tnt::HostTeste host;
        TnExecucao run{host, tnt::EtapasTeste()};
        TnTrabalho t = tnt::TrabalhoTeste({origem}, c.destinos);
        t.MemoLinhaComando = c.linhas;
        ASSERT_EQ(run.Executar(t, true), TnResultadoExecucao::Sucesso) << c.nome;
        EXPECT_EQ(host.Etapas, c.esperadas) << c.nome;
    }
}
