// Real runs with "Testar restauração": a real database dumped by gbak,
// proved, packed, and the run recorded in the job's history.
#include "fixtures/BancoFirebird.h"
#include "fixtures/TestEnv.h"
#include "shared/processo/LocalizarPrograma.h"
#include "tornivo/core/DumpTeste.h"
#include "tornivo/core/ExecucaoTeste.h"
#include "tornivo/core/execucao/TnExecucao.h"
#include "tornivo/core/historico/TnHistorico.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using tn::tornivo::TnExecucao;
using tn::tornivo::TnHistorico;
using tn::tornivo::TnRegistroExecucao;
using tn::tornivo::TnResultadoExecucao;
using tn::tornivo::TnResultadoProva;
using tn::tornivo::TnTrabalho;

class ProvaExecucao : public ::testing::Test {
protected:
    void SetUp() override {
        TN_REQUIRE(tnt::FerramentasFirebird(), tnt::kSemFerramentasFirebird);
        gbak = tn::LocalizarPrograma(QStringLiteral("gbak"));
        destino = pasta.Caminho() + QStringLiteral("/destino/");
        banco = pasta.Arquivo(QStringLiteral("bases/mirvane.fdb"));
        QDir().mkpath(pasta.Arquivo(QStringLiteral("bases")));
        QString erro;
        ASSERT_TRUE(tnt::CriarBaseComDados(banco, 25, &erro)) << erro.toStdString();
        trabalho = tnt::TrabalhoTeste({QStringLiteral("_banco")}, {destino});
        trabalho.Bases.append(tnt::BaseLocal(banco));
        ASSERT_TRUE(trabalho.CheckBoxTestarRestauracao) << "new jobs test their restore";
        arquivoTrabalho = pasta.Escrever(QStringLiteral("noite.tnv"), "[nfrmBackup]\r\n");
    }

    TnRegistroExecucao Ultimo() const {
        const QList<TnRegistroExecucao> l = TnHistorico::DoTrabalho(arquivoTrabalho).Ler();
        return l.isEmpty() ? TnRegistroExecucao() : l.last();
    }

    QString ZipDoBanco() const {
        const QStringList l = QDir(destino).entryList({QStringLiteral("*_banco.zip")});
        return l.size() == 1 ? destino + l.first() : QString();
    }

    tnt::PastaTemporaria pasta;
    tnt::PastaProgramaTeste programa;
    tnt::HostTeste host;
    QString gbak, destino, banco, arquivoTrabalho;
    TnTrabalho trabalho;
};

TEST_F(ProvaExecucao, ASoundDatabaseIsProvedAndTheRunRecordedWithItsCounts) {
    TnExecucao run(host, tnt::EtapasTeste());
    ASSERT_EQ(run.Executar(trabalho, false, arquivoTrabalho), TnResultadoExecucao::Sucesso)
        << run.Erro().toStdString();
    EXPECT_TRUE(host.Estados.filter(QStringLiteral("Backup testado: ")).size() == 1)
        << host.Estados.join('\n').toStdString();

    const TnRegistroExecucao r = Ultimo();
    EXPECT_EQ(r.CodigoSaida, 0);
    EXPECT_FALSE(r.Automatico);
    ASSERT_EQ(r.Dumps.size(), 1);
    EXPECT_EQ(r.Dumps[0].Prova, TnResultadoProva::Conferido);
    EXPECT_GE(r.Dumps[0].Registros, 25);
    EXPECT_GT(r.Dumps[0].Tamanho, 0);
    EXPECT_TRUE(r.Dumps[0].Detalhe.startsWith(QStringLiteral("Backup testado: ")));
    EXPECT_EQ(r.TextoResultado(), QStringLiteral("concluído sem erros, testado"));

    const QString zip = ZipDoBanco();
    ASSERT_FALSE(zip.isEmpty());
    ASSERT_EQ(r.Arquivos.size(), 1);
    EXPECT_EQ(r.Arquivos[0].Tamanho, QFileInfo(zip).size());
    EXPECT_EQ(r.Arquivos[0].Destinos, QStringList{destino});
    const tnt::SaidaFerramenta sha = tnt::RodarFerramenta(QStringLiteral("sha256sum"), {zip});
    EXPECT_EQ(r.Arquivos[0].Sha256, sha.texto.section(QLatin1Char(' '), 0, 0));
    EXPECT_FALSE(r.Arquivos[0].NaoComprovado);
}

TEST_F(ProvaExecucao, ADumpWhoseScratchRestoreFailsIsAnErrorAndItsArchiveIsKept) {
    // gbak itself, except that every dump it writes comes out cut in half.
    programa.InstalarScript(
        QStringLiteral("gbak"),
        QStringLiteral("\"%1\" \"$@\"; rc=$?\n"
                       "if [ \"$1\" = -Backup ] && [ -f \"$4\" ]; then\n"
                       "  t=$(stat -c %s \"$4\"); head -c $((t / 2)) \"$4\" > \"$4.cortado\"\n"
                       "  mv \"$4.cortado\" \"$4\"\n"
                       "fi\n"
                       "exit $rc\n")
            .arg(gbak));
    trabalho.CheckBoxDelLocal = true;
    TnExecucao run(host, tnt::EtapasTeste());
    ASSERT_EQ(run.Executar(trabalho, false, arquivoTrabalho), TnResultadoExecucao::ComErros);
    EXPECT_TRUE(run.Erro().contains(QStringLiteral("Teste de restauração: ") +
                                    trabalho.Bases[0].AsText(false)))
        << run.Erro().toStdString();
    EXPECT_TRUE(run.Erro().contains(QStringLiteral("o backup não pôde ser restaurado")));

    // "Deletar backup da primeira linha do destino" spares an unproven backup.
    const QString zip = ZipDoBanco();
    ASSERT_FALSE(zip.isEmpty());
    EXPECT_TRUE(run.Erro().contains(QStringLiteral("Não Deletado: ") + zip));

    const TnRegistroExecucao r = Ultimo();
    EXPECT_EQ(r.CodigoSaida, 1);
    ASSERT_EQ(r.Dumps.size(), 1);
    EXPECT_EQ(r.Dumps[0].Prova, TnResultadoProva::Falhou);
    ASSERT_EQ(r.Arquivos.size(), 1);
    EXPECT_TRUE(r.Arquivos[0].NaoComprovado);
    EXPECT_EQ(r.TextoResultado(), QStringLiteral("concluído com erros"));
    // No scratch database is left on the destination's disk.
    EXPECT_TRUE(QDir(destino)
                    .entryList({QStringLiteral(".tornivo-prova-*")}, QDir::Hidden | QDir::Dirs)
                    .isEmpty());
}

TEST_F(ProvaExecucao, AJobThatDoesNotTestRecordsItsDumpAsNotTested) {
    trabalho.CheckBoxTestarRestauracao = false;
    TnExecucao run(host, tnt::EtapasTeste());
    ASSERT_EQ(run.Executar(trabalho, true, arquivoTrabalho), TnResultadoExecucao::Sucesso);
    const TnRegistroExecucao r = Ultimo();
    EXPECT_TRUE(r.Automatico);
    ASSERT_EQ(r.Dumps.size(), 1);
    EXPECT_EQ(r.Dumps[0].Prova, TnResultadoProva::NaoTestado);
    EXPECT_EQ(r.TextoResultado(), QStringLiteral("concluído sem erros"));
}

} // namespace
