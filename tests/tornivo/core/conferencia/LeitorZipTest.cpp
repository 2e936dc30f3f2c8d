// Our reader on large entries, which the writer cuts into pieces: read
// piece by piece with the writer's index and from start to end without it,
// both finding every kind of damage, and an index that does not fit the
// archive's bytes never passing.
#include "tornivo/core/conferencia/LeitorZip.h"

#include "fixtures/LeitoresZip.h"
#include "fixtures/TestEnv.h"
#include "zip/TnEscritorZip.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

// Text that Deflate shrinks, with runs of random bytes it cannot, like a
// database dump: the pieces then differ in size and some hold stored blocks.
QByteArray ComoUmDump(qsizetype n, quint32 semente) {
    QRandomGenerator g(semente);
    QByteArray b;
    b.reserve(n + 4096);
    while (b.size() < n) {
        if (g.bounded(8) == 0) {
            for (int i = g.bounded(4096); i > 0; --i) {
                b.append(static_cast<char>(g.bounded(256)));
            }
        } else {
            b.append(QByteArray::number(g.bounded(100000)) + ";cliente " +
                     QByteArray::number(g.bounded(5000)) + ";fatura;" +
                     QByteArray::number(g.generateDouble() * 1000, 'f', 2) + '\n');
        }
    }
    b.resize(n);
    return b;
}

void Alterar(const QString& arquivo, qint64 pos) {
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(pos));
    char c = 0;
    ASSERT_TRUE(f.getChar(&c));
    ASSERT_TRUE(f.seek(pos));
    ASSERT_TRUE(f.putChar(static_cast<char>(c ^ 0x20)));
}

TEST(LeitorZip, ALargeEntryReadsBackPieceByPieceAndEveryDamageOrUnfitIndexIsFound) {
    tnt::PastaTemporaria pasta;
    const QString grande =
        pasta.Escrever(QStringLiteral("origem/grande.fbk"), ComoUmDump(3'600'000, 11));
    pasta.Escrever(QStringLiteral("origem/pequeno.txt"), ComoUmDump(40'000, 12));

    struct Conjunto {
        const char* nome;
        QString senha;
        uint64_t limite;
    } conjuntos[] = {
        {"whole, plain", {}, 0},
        // Segments smaller than a piece: pieces cross segment boundaries.
        {"split, encrypted", QStringLiteral("s3nha ção"), 400 * 1024},
    };
    for (const Conjunto& c : conjuntos) {
        SCOPED_TRACE(c.nome);
        const QString zip = pasta.Arquivo(QStringLiteral("a.zip"));
        tn::zip::TnIndiceZip indice;
        {
            tn::zip::TnEscritorZip escritor;
            escritor.DefinirSincronizar(false);
            escritor.DefinirLimiteSegmento(c.limite);
            escritor.DefinirNomeArquivo(std::filesystem::path(zip.toStdString()));
            escritor.DefinirSenha(c.senha.toStdString());
            escritor.AdicionarPasta(
                std::filesystem::path(pasta.Arquivo(QStringLiteral("origem")).toStdString()));
            escritor.Gravar();
            indice = escritor.Indice();
        }
        // Only the large entry is in pieces, four of them.
        ASSERT_EQ(indice.size(), 1u);
        const auto& pecas = indice.begin()->second;
        ASSERT_EQ(pecas.size(), 4u);
        EXPECT_TRUE(QString::fromStdString(indice.begin()->first).endsWith("origem/grande.fbk"));

        const tn::tornivo::TnLeituraZip lido = tn::tornivo::LerZip(zip, c.senha, nullptr, &indice);
        ASSERT_TRUE(lido.Erro.isEmpty()) << lido.Erro.toStdString();
        EXPECT_EQ(lido.Entradas, 2);
        const tn::tornivo::TnLeituraZip semIndice = tn::tornivo::LerZip(zip, c.senha);
        EXPECT_TRUE(semIndice.Erro.isEmpty()) << semIndice.Erro.toStdString();
        ASSERT_EQ(lido.Segmentos.size() > 1, c.limite > 0);
        // Where the large entry's data is: the middle of the set.
        const QString meio = lido.Segmentos[lido.Segmentos.size() / 2];

        using Estrago = std::function<void(tn::zip::TnIndiceZip&)>;
        struct Caso {
            const char* nome;
            Estrago estragar;
            bool soComIndice; // damage of the index alone
            QString senha;
        } casos[] = {
            {"one byte of the large entry changed",
             [&](tn::zip::TnIndiceZip&) { Alterar(meio, QFileInfo(meio).size() / 2); }, false,
             c.senha},
            {"a segment cut short",
             [&](tn::zip::TnIndiceZip&) {
                 QFile f(lido.Segmentos.first());
                 ASSERT_TRUE(f.resize(f.size() - 100));
             },
             false, c.senha},
            {"a segment missing",
             [&](tn::zip::TnIndiceZip&) {
                 if (lido.Segmentos.size() > 1) {
                     QFile::remove(lido.Segmentos.first());
                 } else {
                     QFile::remove(zip);
                 }
             },
             false, c.senha},
            {"a wrong password",
             {},
             false,
             c.senha.isEmpty() ? QString() : QStringLiteral("s3nha cao")},
            {"a piece boundary moved, the total kept",
             [](tn::zip::TnIndiceZip& i) {
                 auto& p = i.begin()->second;
                 ++p[0].compactado;
                 --p[1].compactado;
             },
             true, c.senha},
            {"a piece's CRC not what was written",
             [](tn::zip::TnIndiceZip& i) { i.begin()->second[2].crc ^= 1; }, true, c.senha},
            {"a piece's size not what was written",
             [](tn::zip::TnIndiceZip& i) {
                 auto& p = i.begin()->second;
                 --p[0].original;
                 ++p[3].original;
             },
             true, c.senha},
            {"an entry the archive lacks",
             [](tn::zip::TnIndiceZip& i) { i["outro.fbk"] = i.begin()->second; }, true, c.senha},
        };
        for (const Caso& caso : casos) {
            if (!caso.estragar && caso.senha == c.senha) {
                continue; // no password to get wrong
            }
            SCOPED_TRACE(caso.nome);
            // Each case on a fresh copy of the sound set, in a folder of its
            // own so that the names of the set stay.
            QDir(pasta.Arquivo(QStringLiteral("caso"))).removeRecursively();
            QDir().mkpath(pasta.Arquivo(QStringLiteral("caso")));
            QStringList copias;
            for (const QString& s : lido.Segmentos) {
                copias << pasta.Arquivo(QStringLiteral("caso/") + QFileInfo(s).fileName());
                ASSERT_TRUE(QFile::copy(s, copias.last()));
            }
            tn::zip::TnIndiceZip outro = indice;
            const QStringList sao = lido.Segmentos;
            if (caso.estragar) {
                caso.estragar(outro);
            }
            const tn::tornivo::TnLeituraZip r =
                tn::tornivo::LerZip(zip, caso.senha, nullptr, &outro);
            EXPECT_FALSE(r.Erro.isEmpty()) << "with the index";
            if (!caso.soComIndice) {
                const tn::tornivo::TnLeituraZip s = tn::tornivo::LerZip(zip, caso.senha);
                EXPECT_FALSE(s.Erro.isEmpty()) << "without the index";
            }
            for (qsizetype i = 0; i < sao.size(); ++i) {
                QFile::remove(sao[i]);
                ASSERT_TRUE(QFile::copy(copias[i], sao[i]));
            }
        }
        for (const QString& s : lido.Segmentos) {
            QFile::remove(s);
        }
    }
}

} // namespace
