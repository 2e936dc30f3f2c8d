// Bad input to a run: a destination that is a file, a destination whose
// file system refuses to grow, a source list of ten thousand lines. Each
// gives its lines, nothing crashes, and nothing made before is lost.

#include "fixtures/LeitoresZip.h"
#include "fixtures/TestEnv.h"
#include "tornivo/core/DadosTeste.h"
#include "tornivo/core/ExecucaoTeste.h"
#include "tornivo/core/execucao/TnExecucao.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tn;
using namespace tn::tornivo;
using tnt::HostTeste;

namespace {

struct BadInput : ::testing::Test {
    // Archives are named by this moment: 2021-12-31 15:30, 2112311530*.zip.
    tnt::TnDataHoraDeTeste relogio{tnt::MomentoFixo()};
    tnt::PastaTemporaria pasta;
    HostTeste host;
    QString dados;

    void SetUp() override {
        pasta.Escrever(QStringLiteral("dados/a.txt"), "a");
        dados = pasta.Caminho() + QStringLiteral("/dados/");
    }
};

TEST_F(BadInput, DestinationThatIsAFileGivesTheLineAndKeepsTheFile) {
    const QString arquivo = pasta.Escrever(QStringLiteral("destino"), "não é pasta");
    TnExecucao run(host, tnt::EtapasTeste());
    EXPECT_EQ(run.Executar(tnt::TrabalhoTeste({dados}, {arquivo}), false),
              TnResultadoExecucao::ComErros);
    EXPECT_TRUE(run.Erro().startsWith(QStringLiteral("CompactarZip: 2112311530.zip ")))
        << run.Erro().toStdString();
    EXPECT_EQ(tnt::LerArquivo(arquivo), QByteArray("não é pasta"));
    // The field shows the line as the run took it.
    EXPECT_EQ(host.Campos.value(QStringLiteral("EditDestino")), arquivo + QLatin1Char('/'));
}

TEST_F(BadInput, FullFileSystemLosesOnlyTheNewArchive) {
    pasta.Escrever(QStringLiteral("dados/grande.bin"), tnt::DadosAleatorios(400 * 1024));
    const QString d1 = pasta.Caminho() + QStringLiteral("/d1/");
    const QString d2 = pasta.Caminho() + QStringLiteral("/d2/");
    const TnTrabalho t = tnt::TrabalhoTeste({dados}, {d1, d2});
    {
        TnExecucao run(host, tnt::EtapasTeste());
        ASSERT_EQ(run.Executar(t, false), TnResultadoExecucao::Sucesso);
    }
    const QString anterior = QStringLiteral("2112311530.zip");
    const QByteArray conteudo = tnt::LerArquivo(d1 + anterior);

    // A minute later, where no file may grow past 100 KiB.
    const std::string erro = tnt::RodarComLimiteArquivo(100 * 1024, [&] {
        HostTeste h;
        tnt::TnDataHoraDeTeste minutoDepois(tnt::MomentoFixo().addSecs(60));
        TnExecucao run(h, tnt::EtapasTeste());
        run.Executar(t, false);
        return run.Erro().toStdString();
    });
    EXPECT_TRUE(
        QString::fromStdString(erro).startsWith(QStringLiteral("CompactarZip: 2112311531.zip ")))
        << erro;
    EXPECT_EQ(tnt::ArquivosDa(d1), QStringList{anterior});
    EXPECT_EQ(tnt::ArquivosDa(d2), QStringList{anterior});
    EXPECT_EQ(tnt::LerArquivo(d1 + anterior), conteudo);
    EXPECT_TRUE(tnt::ZipIntegro(d2 + anterior));
}

TEST_F(BadInput, TenThousandSourceLines) {
    // Half name files in fifty folders, half name folders that are not
    // there.
    QStringList linhas;
    int arquivos = 0;
    for (int i = 0; i < 10000; ++i) {
        if (i % 2 == 0) {
            const QString nome = QStringLiteral("fontes/d%1/f%2.txt").arg(i % 50).arg(i);
            pasta.Escrever(nome, QByteArray::number(i));
            linhas << pasta.Caminho() + QLatin1Char('/') + nome;
            ++arquivos;
        } else {
            linhas << pasta.Caminho() + QStringLiteral("/falta%1/").arg(i);
        }
    }
    const QString d1 = pasta.Caminho() + QStringLiteral("/d1/");
    TnExecucao run(host, tnt::EtapasTeste());
    EXPECT_EQ(run.Executar(tnt::TrabalhoTeste(linhas, {d1}), false), TnResultadoExecucao::ComErros);
    EXPECT_EQ(run.Erro().count(QStringLiteral(" Dir: ")), 5000);
    EXPECT_EQ(tnt::NomesNoZip(d1 + QStringLiteral("2112311530.zip")).size(), arquivos);
    EXPECT_TRUE(tnt::ZipIntegro(d1 + QStringLiteral("2112311530.zip")));
}

} // namespace
