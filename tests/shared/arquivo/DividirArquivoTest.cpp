#include "shared/arquivo/DividirArquivo.h"

#include "fixtures/TestEnv.h"
#include "shared/programa/TnErro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

QByteArray Padrao(qint64 tamanho) {
    QByteArray dados(tamanho, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (qint64 i = 0; i < tamanho; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        dados[i] = static_cast<char>(x);
    }
    return dados;
}

struct CasoDivisao {
    qint64 tamanho;
    qint64 parte;
    QList<qint64> esperados;
};

class SplitPieces : public ::testing::TestWithParam<CasoDivisao> {};

TEST_P(SplitPieces, PiecesJoinBackIntoTheArchive) {
    const CasoDivisao caso = GetParam();
    tnt::PastaTemporaria pasta;
    const QByteArray dados = Padrao(caso.tamanho);
    const QString arquivo = pasta.Escrever(QStringLiteral("backup.zip"), dados);

    tn::TListaAnexos lista;
    const int n = tn::DividirArquivo(arquivo, QString(), &lista, caso.parte);

    ASSERT_EQ(n, caso.esperados.size());
    ASSERT_EQ(lista.size(), caso.esperados.size());
    QByteArray juntado;
    for (int i = 0; i < n; ++i) {
        const QString esperado = tn::NomeParte(pasta.Arquivo(QStringLiteral("backup.zip")), i + 1);
        EXPECT_EQ(lista[i].Caminho, esperado);
        EXPECT_TRUE(lista[i].Parte);
        EXPECT_EQ(lista[i].Tamanho, caso.esperados[i]);
        EXPECT_EQ(QFileInfo(esperado).size(), caso.esperados[i]);
        juntado += tnt::LerArquivo(esperado);
    }
    EXPECT_TRUE(juntado == dados) << "joined pieces differ from the archive";
    EXPECT_FALSE(QFile::exists(tn::NomeParte(pasta.Arquivo(QStringLiteral("backup.zip")), n + 1)));
    EXPECT_TRUE(tnt::LerArquivo(arquivo) == dados) << "the archive itself stays untouched";
}

INSTANTIATE_TEST_SUITE_P(Sizes, SplitPieces,
                         ::testing::Values(CasoDivisao{25'000, 10'000, {10'000, 10'000, 5'000}},
                                           // an exact multiple gives no empty last piece
                                           CasoDivisao{30'000, 10'000, {10'000, 10'000, 10'000}},
                                           CasoDivisao{999, 10'000, {999}},
                                           // pieces larger than the copy buffer
                                           CasoDivisao{5 * 1024 * 1024 + 7,
                                                       2 * 1024 * 1024 + 1,
                                                       {2 * 1024 * 1024 + 1, 2 * 1024 * 1024 + 1,
                                                        1024 * 1024 + 5}},
                                           CasoDivisao{0, 10, {0}}));

TEST(DividirArquivo, NumbersWithAtLeastThreeDigits) {
    EXPECT_EQ(tn::NomeParte(QStringLiteral("/a/b.zip"), 1), QStringLiteral("/a/b.zip.001"));
    EXPECT_EQ(tn::NomeParte(QStringLiteral("/a/b.zip"), 999), QStringLiteral("/a/b.zip.999"));
    EXPECT_EQ(tn::NomeParte(QStringLiteral("/a/b.zip"), 1000), QStringLiteral("/a/b.zip.1000"));

    tnt::PastaTemporaria pasta;
    const QString arquivo = pasta.Escrever(QStringLiteral("x.7z"), Padrao(1001));
    EXPECT_EQ(tn::DividirArquivo(arquivo, QString(), nullptr, 1), 1001);
    EXPECT_TRUE(QFile::exists(arquivo + QStringLiteral(".999")));
    EXPECT_TRUE(QFile::exists(arquivo + QStringLiteral(".1000")));
    EXPECT_TRUE(QFile::exists(arquivo + QStringLiteral(".1001")));
}

TEST(DividirArquivo, TargetFolderAndRecreatedPieces) {
    tnt::PastaTemporaria pasta;
    const QString arquivo = pasta.Escrever(QStringLiteral("orig/b.zip"), Padrao(300));
    const QString destino = pasta.Arquivo(QStringLiteral("destino"));
    QDir().mkpath(destino);
    // A stale, longer piece from an earlier sending must be replaced, not kept.
    pasta.Escrever(QStringLiteral("destino/b.zip.001"), QByteArray(5000, 'x'));

    EXPECT_EQ(tn::DividirArquivo(arquivo, destino + QLatin1Char('/'), nullptr, 200), 2);
    EXPECT_EQ(QFileInfo(destino + QStringLiteral("/b.zip.001")).size(), 200);
    EXPECT_EQ(QFileInfo(destino + QStringLiteral("/b.zip.002")).size(), 100);
    EXPECT_FALSE(QFile::exists(arquivo + QStringLiteral(".001")));
}

TEST(DividirArquivo, FailuresRaiseAPortugueseError) {
    tnt::PastaTemporaria pasta;
    try {
        tn::DividirArquivo(pasta.Arquivo(QStringLiteral("nao-existe.zip")), QString(), nullptr, 10);
        FAIL() << "a missing file must raise";
    } catch (const tn::TnErro& e) {
        EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Não foi possível abrir o arquivo")));
    }

    const QString arquivo = pasta.Escrever(QStringLiteral("b.zip"), Padrao(50));
    tn::TListaAnexos lista;
    EXPECT_THROW(
        tn::DividirArquivo(arquivo, pasta.Arquivo(QStringLiteral("sem-pasta")), &lista, 10),
        tn::TnErro);
    EXPECT_TRUE(lista.isEmpty());
    EXPECT_THROW(tn::DividirArquivo(arquivo, QString(), nullptr, 0), tn::TnErro);
}

} // namespace
