// Copies to the other destination lines in whole runs on real folders: lines
// that reach the first destination or an earlier line by another spelling or
// a link, empty lines, and the deletion of the local archive, which must
// never take the only one there is.

#include "tornivo/core/entrega/TnDestinos.h"

#include "fixtures/TestEnv.h"
#include "tornivo/core/ExecucaoTeste.h"
#include "tornivo/core/execucao/TnExecucao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tn;
using namespace tn::tornivo;
using tnt::HostTeste;

namespace {

const QString kNome = QStringLiteral("2112311530.zip");

struct CopiasDaExecucao : ::testing::Test {
    // Archives are named by this moment: 2021-12-31 15:30, 2112311530*.zip.
    tnt::TnDataHoraDeTeste relogio{tnt::MomentoFixo()};
    tnt::PastaTemporaria pasta;
    HostTeste host;
    TnExecucao run{host, tnt::EtapasTeste()};
    QString origem;
    QString d1;
    QString d2;

    void SetUp() override {
        origem = pasta.Caminho() + QStringLiteral("/dados/");
        pasta.Escrever(QStringLiteral("dados/a.txt"), QByteArray(3000, 'a'));
        d1 = pasta.Caminho() + QStringLiteral("/d1/");
        d2 = pasta.Caminho() + QStringLiteral("/d2/");
        ASSERT_TRUE(QDir().mkpath(d1));
    }

    TnResultadoExecucao Executar(const QStringList& destinos, bool delLocal) {
        TnTrabalho t = tnt::TrabalhoTeste({origem}, destinos);
        t.CheckBoxDelLocal = delLocal;
        return run.Executar(t, false);
    }
};

TEST_F(CopiasDaExecucao, ALineThatReachesTheFirstDestinationIsSkippedAndTheArchiveStays) {
    ASSERT_TRUE(QFile::link(pasta.Caminho() + QStringLiteral("/d1"),
                            pasta.Caminho() + QStringLiteral("/atalho")));
    const QString semBarra = pasta.Caminho() + QStringLiteral("/d1");
    for (const QString& mesma : {d1, d1 + QStringLiteral("./"), semBarra + QStringLiteral("//"),
                                 pasta.Caminho() + QStringLiteral("/d2/../d1/"),
                                 pasta.Caminho() + QStringLiteral("/atalho/"), semBarra}) {
        host.Mensagens.clear();
        EXPECT_EQ(Executar({d1, mesma}, true), TnResultadoExecucao::ComErros)
            << mesma.toStdString();
        // The only archive there is was not "copied" onto itself and then
        // deleted as the local copy.
        EXPECT_TRUE(tnt::ZipIntegro(d1 + kNome)) << mesma.toStdString();
        const QString linha = mesma.endsWith(QLatin1Char('/')) ? mesma : mesma + QLatin1Char('/');
        EXPECT_TRUE(run.Erro().contains(QStringLiteral("Destino [1] ") + linha +
                                        QStringLiteral(" ignorado: é a mesma pasta que a "
                                                       "primeira linha do destino") +
                                        d1))
            << run.Erro().toStdString();
        EXPECT_FALSE(run.Erro().contains(QStringLiteral("Não Copiado")));
        EXPECT_TRUE(run.Erro().contains(QStringLiteral("Não Deletado: ") + d1 + kNome));
    }
}

TEST_F(CopiasDaExecucao, ARepeatedLineGetsOneCopyAndARealCopyLetsTheLocalArchiveGo) {
    // Line 1 is the first destination again, line 3 repeats line 2: only
    // line 2 is a copy, and it is enough to delete the local archive.
    EXPECT_EQ(Executar({d1, d1, d2, d2 + QStringLiteral("./")}, true),
              TnResultadoExecucao::ComErros);
    EXPECT_TRUE(tnt::ZipIntegro(d2 + kNome));
    EXPECT_FALSE(QFileInfo::exists(d1 + kNome));
    EXPECT_TRUE(run.Erro().contains(QStringLiteral("Destino [3] ") + d2 +
                                    QStringLiteral("./ ignorado: é a mesma pasta que o destino "
                                                   "[2] ") +
                                    d2))
        << run.Erro().toStdString();
    // The two skipped lines are no failed copies: the retry has nothing to
    // copy again.
    EXPECT_FALSE(run.Erro().contains(QStringLiteral("Não Copiado")));
    EXPECT_EQ(run.Erro().count(QStringLiteral(" ignorado: ")), 2);
}

TEST_F(CopiasDaExecucao, EmptyLinesAfterTheFirstGetNoCopiesAndStayEmpty) {
    EXPECT_EQ(Executar({d1, QString(), d2, QString()}, false), TnResultadoExecucao::Sucesso)
        << run.Erro().toStdString();
    EXPECT_TRUE(tnt::ZipIntegro(d1 + kNome));
    EXPECT_TRUE(tnt::ZipIntegro(d2 + kNome));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/") + kNome));
    EXPECT_FALSE(host.Campos.contains(QStringLiteral("EditDestino")));

    EXPECT_EQ(
        TnDestinos::NormalizarDestinos({QStringLiteral("/bk"), QString(), QStringLiteral("/c/")}),
        (QStringList{QStringLiteral("/bk/"), QString(), QStringLiteral("/c/")}));
    EXPECT_EQ(TnDestinos::NormalizarDestinos({QString(), QStringLiteral("/c")}),
              (QStringList{QStringLiteral("/"), QStringLiteral("/c/")}));
    EXPECT_TRUE(TnDestinos::NormalizarDestinos({}).isEmpty());
}

TEST_F(CopiasDaExecucao, WithOneDestinationAndNoDeliveryTheOnlyArchiveIsKept) {
    EXPECT_EQ(Executar({d1}, true), TnResultadoExecucao::ComErros);
    EXPECT_TRUE(tnt::ZipIntegro(d1 + kNome));
    EXPECT_TRUE(run.Erro().contains(QStringLiteral("Não Deletado: ") + d1 + kNome));
}

TEST_F(CopiasDaExecucao, ACopyFolderTurnedIntoALinkToTheFirstAfterTheCopyIsNoCopy) {
    TnDestinos destinos({d1, d2});
    pasta.Escrever(QStringLiteral("d1/") + kNome, "arquivo");
    TnPlanoBackup plano{TBackupFile()};
    plano[0].FileBackup = QStringList{kNome};
    TnCancelamento cancelamento;
    TnRelatorioErros erros;
    TnContextoEtapa contexto(host, cancelamento, erros);
    contexto.FDirDestino = d1;
    destinos.CopiarDestinos(plano, contexto);
    ASSERT_TRUE(erros.Vazio()) << erros.Texto().toStdString();
    EXPECT_TRUE(destinos.Entregue(kNome, false));

    ASSERT_TRUE(QDir(d2).removeRecursively());
    ASSERT_TRUE(QFile::link(pasta.Caminho() + QStringLiteral("/d1"),
                            pasta.Caminho() + QStringLiteral("/d2")));
    EXPECT_FALSE(destinos.Entregue(kNome, false));
    EXPECT_FALSE(destinos.Entregue(kNome, true));
}

} // namespace
