/*
 * Splits files into numbered pieces and checks that the pieces, joined in order, give the original
 * back. The parameterised test covers the sizes, comparing the returned count, the filled list and
 * the files on disk with each other. The remaining tests cover piece names, permissions, the
 * target folder, names already taken and errors raised as TnErro. After a failed split the list
 * matters most, since it tells the caller which pieces were made.
 */
#include "shared/arquivo/DividirArquivo.h"

#include "fixtures/TestEnv.h"
#include "shared/programa/TnErro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <utility>

namespace {

// Fills the buffer from a xorshift generator with a fixed start value, so each run gets the same
// bytes. The content has no simple repetition, so swapped, missing or doubled pieces change the
// joined result. The start value must not be zero, because shifts and XORs of zero stay zero.
QByteArray Padrao(qint64 tamanho) {
    // Leaving the memory unset is fine because the loop writes every byte; with size 0 there is
    // nothing to write.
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

// One split: the file's size, the largest size of a piece, and the sizes expected in order.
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
    // With an empty target folder the pieces are placed beside the archive.
    const int n = tn::DividirArquivo(arquivo, QString(), &lista, caso.parte);

    // Both counts stop the test on a mismatch, because the loop below uses n to index the list and
    // the expected sizes.
    ASSERT_EQ(n, caso.esperados.size());
    ASSERT_EQ(lista.size(), caso.esperados.size());
    QByteArray juntado;
    for (int i = 0; i < n; ++i) {
        // Piece numbers start at 1 while the list starts at 0, hence i + 1.
        const QString esperado = tn::NomeParte(pasta.Arquivo(QStringLiteral("backup.zip")), i + 1);
        EXPECT_EQ(lista[i].Caminho, esperado);
        EXPECT_TRUE(lista[i].Parte);
        EXPECT_EQ(lista[i].Tamanho, caso.esperados[i]);
        EXPECT_EQ(QFileInfo(esperado).size(), caso.esperados[i]);
        juntado += tnt::LerArquivo(esperado);
    }
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print megabytes of data when the contents
    // differ.
    EXPECT_TRUE(juntado == dados) << "joined pieces differ from the archive";
    // No piece may follow the last one counted, which would catch an extra empty file.
    EXPECT_FALSE(QFile::exists(tn::NomeParte(pasta.Arquivo(QStringLiteral("backup.zip")), n + 1)));
    EXPECT_TRUE(tnt::LerArquivo(arquivo) == dados) << "the archive itself stays untouched";
}

// In the large case 5,242,887 bytes are cut at 2,097,153: two full pieces take 4,194,306 and leave
// 1,048,581, which is 1024 * 1024 + 5. An empty archive still gives one piece, of size 0.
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
    // One byte per piece gives 1001 files, enough to cross from .999 to .1000 on disk. The null
    // list shows that callers may leave it out.
    EXPECT_EQ(tn::DividirArquivo(arquivo, QString(), nullptr, 1), 1001);
    EXPECT_TRUE(QFile::exists(arquivo + QStringLiteral(".999")));
    EXPECT_TRUE(QFile::exists(arquivo + QStringLiteral(".1000")));
    EXPECT_TRUE(QFile::exists(arquivo + QStringLiteral(".1001")));
}

TEST(DividirArquivo, PiecesArePrivateAndGoIntoTheTargetFolder) {
    tnt::PastaTemporaria pasta;
    const QString arquivo = pasta.Escrever(QStringLiteral("orig/b.zip"), Padrao(300));
    const QString destino = pasta.Arquivo(QStringLiteral("destino"));
    // The target folder has to exist beforehand; a split into a missing one raises an error.
    QDir().mkpath(destino);

    // The trailing slash must not upset the piece names. 300 bytes cut at 200 give pieces of 200
    // and 100.
    EXPECT_EQ(tn::DividirArquivo(arquivo, destino + QLatin1Char('/'), nullptr, 200), 2);
    for (const auto& [nome, tamanho] :
         {std::pair{"/b.zip.001", 200}, std::pair{"/b.zip.002", 100}}) {
        const QFileInfo peca(destino + QLatin1String(nome));
        EXPECT_EQ(peca.size(), tamanho) << nome;
        const QFileDevice::Permissions outros = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        // Masking with the group and other bits leaves the owner's own permissions out of the
        // comparison.
        EXPECT_EQ(peca.permissions() & outros, QFileDevice::Permissions()) << nome;
    }
    EXPECT_FALSE(QFile::exists(arquivo + QStringLiteral(".001")));
}

// A piece name that is taken (a leftover of an earlier sending, a link
// planted in a shared folder) is never written through nor replaced: the
// split stops there, and the list holds exactly the pieces it made.
TEST(DividirArquivo, ATakenPieceNameStopsTheSplitAndIsLeftAlone) {
    tnt::PastaTemporaria pasta;
    const QString arquivo = pasta.Escrever(QStringLiteral("b.zip"), Padrao(300));
    const QString alvo = pasta.Escrever(QStringLiteral("alheio.txt"), "de outro usuario");
    // The first piece's name is now a link to a foreign file, so writing through it would change
    // alheio.txt.
    ASSERT_TRUE(QFile::link(alvo, arquivo + QStringLiteral(".001")));
    tn::TListaAnexos lista;
    EXPECT_THROW(tn::DividirArquivo(arquivo, QString(), &lista, 100), tn::TnErro);
    EXPECT_TRUE(lista.isEmpty());
    EXPECT_EQ(tnt::LerArquivo(alvo), QByteArray("de outro usuario"));
    // Removes the link only, not the file it points to, so that the second half can create piece
    // 1.
    QFile::remove(arquivo + QStringLiteral(".001"));

    // Now the second of three names is taken: piece 1 is made, and piece 2 stops the split.
    pasta.Escrever(QStringLiteral("b.zip.002"), QByteArray(5000, 'x'));
    try {
        tn::DividirArquivo(arquivo, QString(), &lista, 100);
        FAIL() << "a taken name must raise";
    } catch (const tn::TnErro& e) {
        EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("b.zip.002")))
            << e.Mensagem().toStdString();
    }
    // Must hold before lista[0] is read. The list was still empty after the first failure, so its
    // one entry comes from this second split.
    ASSERT_EQ(lista.size(), 1);
    EXPECT_EQ(lista[0].Caminho, arquivo + QStringLiteral(".001"));
    EXPECT_EQ(tnt::LerArquivo(arquivo + QStringLiteral(".002")), QByteArray(5000, 'x'));
}

TEST(DividirArquivo, NumberOfPieces) {
    EXPECT_EQ(tn::QuantidadePartes(0, 10), 1);
    EXPECT_EQ(tn::QuantidadePartes(10, 10), 1);
    EXPECT_EQ(tn::QuantidadePartes(11, 10), 2);
    EXPECT_EQ(tn::QuantidadePartes(30, 10), 3);
    EXPECT_EQ(tn::QuantidadePartes(3'000'000'000LL, 65'536), 45'777);
}

TEST(DividirArquivo, FailuresRaiseAPortugueseError) {
    tnt::PastaTemporaria pasta;
    try {
        tn::DividirArquivo(pasta.Arquivo(QStringLiteral("nao-existe.zip")), QString(), nullptr, 10);
        FAIL() << "a missing file must raise";
    } catch (const tn::TnErro& e) {
        // Only the beginning of the message is fixed, so the details after it may vary.
        EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Não foi possível abrir o arquivo")));
    }

    const QString arquivo = pasta.Escrever(QStringLiteral("b.zip"), Padrao(50));
    tn::TListaAnexos lista;
    // The missing target folder is not created, and the list stays empty because no piece was
    // made.
    EXPECT_THROW(
        tn::DividirArquivo(arquivo, pasta.Arquivo(QStringLiteral("sem-pasta")), &lista, 10),
        tn::TnErro);
    EXPECT_TRUE(lista.isEmpty());
    // Pieces of size zero would never use up the file, so this must raise instead of splitting.
    EXPECT_THROW(tn::DividirArquivo(arquivo, QString(), nullptr, 0), tn::TnErro);
}

} // namespace
