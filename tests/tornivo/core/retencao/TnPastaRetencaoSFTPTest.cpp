/*
 * Checks SFTP retention on a real OpenSSH server: listing, removal by name and the refusal of a
 * host whose key is not known. SetUp starts the server for each test, records its key in a
 * known_hosts file under a temporary home and fills FConfig, from which each test builds its own
 * place. What was removed or kept is checked in the server's folder on disk, not just by what the
 * calls return.
 */
#include "tornivo/core/retencao/TnPastaRetencaoSFTP.h"

#include "fixtures/ServidorSFTP.h"
#include "fixtures/TestEnv.h"

#include <QDateTime>
#include <QDir>

#include <gtest/gtest.h>

namespace {

class SftpRetentionPlace : public ::testing::Test {
protected:
    void SetUp() override {
        TN_REQUIRE(tnt::TServidorSFTP::Disponivel(), "openssh-server is not installed");
        ASSERT_TRUE(FServidor.Iniciar()) << FServidor.Motivo().toStdString();
        // The host key must be on file before a place connects; the second test empties this same
        // file to make the host unknown.
        FHome.Escrever(QStringLiteral(".ssh/known_hosts"),
                       FServidor.LinhaHostsConhecidos().toUtf8() + '\n');
        FConfig.Host = FServidor.Host();
        FConfig.Porta = QString::number(FServidor.Porta());
        FConfig.Usuario = FServidor.Usuario();
        FConfig.Chave = FServidor.Chave();
        FConfig.Diretorio = FServidor.Raiz();
        FConfig.HostsConhecidos = FHome.Arquivo(QStringLiteral(".ssh/known_hosts"));
        for (const auto& [nome, tamanho] : QList<QPair<QString, int>>{
                 {QStringLiteral("2612200100.zip"), 10}, {QStringLiteral("2612210100.zip"), 20}}) {
            QFile f(FServidor.Raiz() + QLatin1Char('/') + nome);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(tamanho, 'x'));
        }
        QDir(FServidor.Raiz()).mkdir(QStringLiteral("sub"));
    }

    tnt::PastaTemporaria FHome;
    tnt::TServidorSFTP FServidor;
    tn::tornivo::TnConfigSFTP FConfig;
};

TEST_F(SftpRetentionPlace, ListsTheFilesAndRemovesOnlyListedOnes) {
    tn::tornivo::TnPastaRetencaoSFTP lugar(FConfig);
    EXPECT_EQ(lugar.Descricao(), QStringLiteral("SFTP 127.0.0.1:%1/").arg(FServidor.Porta()) +
                                     FServidor.Raiz().mid(1));
    QList<tn::tornivo::TnItemRetencao> itens;
    QString erro;
    ASSERT_TRUE(lugar.Listar(itens, erro)) << erro.toStdString();
    std::sort(itens.begin(), itens.end(),
              [](const auto& a, const auto& b) { return a.Nome < b.Nome; });
    ASSERT_EQ(itens.size(), 2) << "the folder is left out";
    EXPECT_EQ(itens[0].Nome, QStringLiteral("2612200100.zip"));
    EXPECT_EQ(itens[0].Tamanho, 10);
    EXPECT_LE(qAbs(itens[1].Modificado.secsTo(QDateTime::currentDateTime())), 120);

    EXPECT_TRUE(lugar.Remover(QStringLiteral("2612200100.zip"), erro)) << erro.toStdString();
    // Both are refused: sub is a folder, and the other name leads out of the place.
    EXPECT_FALSE(lugar.Remover(QStringLiteral("sub"), erro));
    EXPECT_FALSE(lugar.Remover(QStringLiteral("../outro.zip"), erro));
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_EQ(QDir(FServidor.Raiz()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("2612210100.zip"), QStringLiteral("sub")}));
}

TEST_F(SftpRetentionPlace, AnUnknownHostIsAMessageAndNothingListed) {
    FHome.Escrever(QStringLiteral(".ssh/known_hosts"), QByteArray());
    tn::tornivo::TnPastaRetencaoSFTP lugar(FConfig);
    // Starts with one item so that the empty list below proves Listar clears it even when it
    // fails.
    QList<tn::tornivo::TnItemRetencao> itens{{QStringLiteral("x"), 1, {}, {}, false}};
    QString erro;
    EXPECT_FALSE(lugar.Listar(itens, erro));
    EXPECT_TRUE(itens.isEmpty());
    EXPECT_TRUE(erro.startsWith(QStringLiteral("SFTP: A chave do servidor"))) << erro.toStdString();
    EXPECT_FALSE(lugar.Remover(QStringLiteral("2612210100.zip"), erro));
    EXPECT_EQ(QDir(FServidor.Raiz()).entryList(QDir::Files).size(), 2);
}

} // namespace
