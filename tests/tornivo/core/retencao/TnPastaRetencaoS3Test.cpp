/*
 * Runs S3 retention against a local s3rver and checks which objects a prefix lists, what a removal
 * deletes and how failures are told. The first test puts objects with TnClienteS3, then lists and
 * removes them through a TnPastaRetencaoS3 built from the same configuration, and looks at the
 * server's own files to see what is really gone. The second needs no server: calls that cannot
 * work return false and leave their message in erro.
 */
#include "tornivo/core/retencao/TnPastaRetencaoS3.h"

#include "fixtures/ServidorS3.h"
#include "fixtures/TestEnv.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

TEST(PastaRetencaoS3, ListsTheObjectsDirectlyUnderThePrefixAndRemovesOne) {
    TN_REQUIRE(tnt::TServidorS3::Disponivel(),
               "s3rver not installed (scripts/setup.sh installs it)");
    tnt::TServidorS3 servidor;
    TN_REQUIRE(servidor.Iniciar(), servidor.Motivo().toStdString());

    tn::tornivo::TnConfigS3 config;
    config.Endpoint = servidor.Endpoint();
    config.Bucket = QStringLiteral("backups");
    // Written with a slash at both ends, yet the keys below start at loja1/: the leading slash
    // must not become part of a key.
    config.Prefixo = QStringLiteral("/loja1/");
    config.Chave = servidor.Chave();
    config.Segredo = servidor.Segredo();
    config.EstiloCaminho = true;

    tn::tornivo::TnClienteS3 cliente(config.Conexao());
    const QByteArray dados(2000, 'x');
    const QByteArray md5 = QCryptographicHash::hash(dados, QCryptographicHash::Md5);
    // Two keys lie right under the prefix and must be listed; one lies a folder deeper, one at the
    // bucket's root, and loja10/ begins with the same text as loja1, so a prefix compared without
    // its closing slash would wrongly take it in.
    for (const char* chave :
         {"loja1/2612200930.zip", "loja1/2612210930.zip", "loja1/antigos/2501010000.zip",
          "loja10/2612210930.zip", "outro.zip"}) {
        cliente.Colocar(cliente.Sessao(), QString::fromUtf8(chave), dados, md5);
    }

    tn::tornivo::TnPastaRetencaoS3 pasta(config);
    EXPECT_EQ(pasta.Descricao(), QStringLiteral("S3 backups/loja1/"));
    QList<tn::tornivo::TnItemRetencao> itens;
    QString erro;
    ASSERT_TRUE(pasta.Listar(itens, erro)) << erro.toStdString();
    QStringList nomes;
    for (const auto& i : itens) {
        nomes << i.Nome;
        EXPECT_EQ(i.Tamanho, 2000);
        EXPECT_TRUE(i.Modificado.isValid());
    }
    EXPECT_THAT(nomes, UnorderedElementsAre(QStringLiteral("2612200930.zip"),
                                            QStringLiteral("2612210930.zip")));

    ASSERT_TRUE(pasta.Remover(QStringLiteral("2612200930.zip"), erro)) << erro.toStdString();
    EXPECT_FALSE(QFileInfo::exists(
        servidor.ArquivoObjeto(QStringLiteral("backups"), QStringLiteral("loja1/2612200930.zip"))));
    EXPECT_TRUE(QFileInfo::exists(servidor.ArquivoObjeto(QStringLiteral("backups"),
                                                         QStringLiteral("loja10/2612210930.zip"))));
    // The list still holds the two items of the first call; a size of 1 shows that Listar replaces
    // them rather than adding to them.
    ASSERT_TRUE(pasta.Listar(itens, erro));
    EXPECT_EQ(itens.size(), 1);
    // A name with a folder part is not one the listing gave.
    EXPECT_FALSE(pasta.Remover(QStringLiteral("antigos/2501010000.zip"), erro));
}

TEST(PastaRetencaoS3, FailuresAreMessagesNotThrows) {
    tn::tornivo::TnConfigS3 config;
    config.Endpoint = QStringLiteral("ftp://x");
    config.Bucket = QStringLiteral("backups");
    tn::tornivo::TnPastaRetencaoS3 invalida(config);
    QList<tn::tornivo::TnItemRetencao> itens;
    QString erro;
    EXPECT_FALSE(invalida.Listar(itens, erro));
    EXPECT_THAT(erro.toStdString(), HasSubstr("Endereço do servidor S3 inválido"));

    // Nothing listens on the port: a message in Portuguese.
    config.Endpoint =
        QStringLiteral("http://127.0.0.1:%1").arg(tnt::ProcessoServidor::PortaLivre());
    tn::tornivo::TnPastaRetencaoS3 fechada(config);
    EXPECT_FALSE(fechada.Remover(QStringLiteral("a.zip"), erro));
    EXPECT_THAT(erro.toStdString(), HasSubstr("Não foi possível conectar ao servidor"));
}

} // namespace
