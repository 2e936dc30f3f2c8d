// Retention on an S3 prefix whose listing comes in several pages: the
// server (OpenStack Swift's S3 API) is set to two keys a page, so every
// continuation token and a page holding only a "folder" are followed.

#include "fixtures/ServidorSwiftS3.h"
#include "fixtures/TestEnv.h"
#include "tornivo/core/ConfigS3Teste.h"
#include "tornivo/core/entrega/TnClienteS3.h"
#include "tornivo/core/retencao/TnPastaRetencaoS3.h"

#include <QCryptographicHash>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::UnorderedElementsAreArray;

TEST(PastaRetencaoSwift, AListingOfManyPagesGivesEveryObjectUnderThePrefixOnce) {
    TN_REQUIRE(tnt::TServidorSwiftS3::Disponivel(),
               "OpenStack Swift not installed (scripts/setup.sh installs it)");
    tnt::TServidorSwiftS3 servidor;
    TN_REQUIRE(servidor.Iniciar({QStringLiteral("backups")}, 2), servidor.Motivo().toStdString());

    const tn::tornivo::TnConfigS3 config = tnt::ConfigS3(servidor, QStringLiteral("loja1"));

    tn::tornivo::TnClienteS3 cliente(config.Conexao());
    const QByteArray dados(1500, 'y');
    const QByteArray md5 = QCryptographicHash::hash(dados, QCryptographicHash::Md5);
    QStringList esperados;
    for (int i = 1; i <= 7; ++i) {
        esperados << QStringLiteral("26122%10930 c+ó.zip").arg(i);
    }
    // A "folder" between the names, and neighbours outside the prefix.
    QStringList chaves{QStringLiteral("loja1/261223/antigo.zip"), QStringLiteral("loja10/x.zip"),
                       QStringLiteral("loja0.zip"), QStringLiteral("loja1.zip")};
    for (const QString& n : esperados) {
        chaves << QStringLiteral("loja1/") + n;
    }
    for (const QString& chave : chaves) {
        cliente.Colocar(cliente.Sessao(), chave, dados, md5);
    }

    tn::tornivo::TnPastaRetencaoS3 pasta(config);
    QList<tn::tornivo::TnItemRetencao> itens;
    QString erro;
    ASSERT_TRUE(pasta.Listar(itens, erro)) << erro.toStdString();
    QStringList nomes;
    for (const auto& i : itens) {
        nomes << i.Nome;
        EXPECT_EQ(i.Tamanho, 1500);
        EXPECT_TRUE(i.Modificado.isValid());
    }
    EXPECT_THAT(nomes, UnorderedElementsAreArray(esperados));

    for (const QString& n : esperados.mid(0, 5)) {
        ASSERT_TRUE(pasta.Remover(n, erro)) << erro.toStdString();
    }
    ASSERT_TRUE(pasta.Listar(itens, erro)) << erro.toStdString();
    nomes.clear();
    for (const auto& i : itens) {
        nomes << i.Nome;
    }
    EXPECT_THAT(nomes, UnorderedElementsAreArray(esperados.mid(5)));
    // What lay outside the prefix or deeper is still there.
    for (const QString& chave : chaves.mid(0, 4)) {
        EXPECT_EQ(cliente.Cabeca(chave).Tamanho, 1500) << chave.toStdString();
    }
}

} // namespace
