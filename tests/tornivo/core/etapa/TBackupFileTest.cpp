#include "tornivo/core/etapa/TBackupFile.h"

#include "fixtures/TestEnv.h"
#include "tornivo/core/execucao/TnArquivosAnteriores.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tn;
using namespace tn::tornivo;

namespace {

const QDateTime kQuando(QDate(2021, 12, 31), QTime(15, 30, 7));

// A group as "prefix:name:item|item".
QString Descrever(const TBackupFile& g) {
    QStringList itens;
    for (const TBackupItem& i : g.BackupItems) {
        itens << i.FileName;
    }
    return g.Prefix + QLatin1Char(':') + g.FileBackup.join(QLatin1Char(',')) + QLatin1Char(':') +
           itens.join(QLatin1Char('|'));
}

QStringList Planejar(const QStringList& linhas, bool comDump, const QString& dir = QString()) {
    TnPlanoBackup plano{TBackupFile()};
    if (comDump) {
        plano[0].BackupItems.append(TBackupItem::DoTexto(QStringLiteral("/bk/Firebird/base.FBK")));
    }
    MontarArquivosBackup(plano, linhas, QStringLiteral("2112311530"), ExtensaoBackup(false));
    if (!dir.isEmpty()) {
        TnArquivosAnteriores anteriores;
        anteriores.Afastar(plano, dir);
        RemoverGruposVazios(plano);
        anteriores.DescartarSubstituidos();
        QStringList grupos;
        for (const TBackupFile& g : plano) {
            grupos << Descrever(g);
        }
        return grupos;
    }
    RemoverGruposVazios(plano);
    QStringList grupos;
    for (const TBackupFile& g : plano) {
        grupos << Descrever(g);
    }
    return grupos;
}

} // namespace

TEST(TBackupFile, GroupsAndNamesFollowTheUnderscoreLines) {
    struct Caso {
        const char* nome;
        QStringList linhas;
        bool comDump;
        QStringList esperado;
    };
    const QString d = QStringLiteral("/bk/Firebird/base.FBK");
    const Caso casos[] = {
        {"example with two groups",
         {"/sistema/dados/", "/sistema/fotos/", "_fotos;imagens do site", "/sistema/docs/*.pdf"},
         true,
         {"_fotos:2112311530_fotos.zip:" + d + "|/sistema/dados/|/sistema/fotos/",
          ":2112311530.zip:/sistema/docs/*.pdf"}},
        {"empty list, no databases", {}, false, {}},
        {"empty list with databases", {}, true, {":2112311530.zip:" + d}},
        {"last line closes a group", {"/a/", "_x"}, false, {"_x:2112311530_x.zip:/a/"}},
        {"two closing lines in a row",
         {"/a/", "_x", "_y", "/b/"},
         false,
         {"_x:2112311530_x.zip:/a/", ":2112311530.zip:/b/"}},
        {"closing line first, with databases",
         {"_so_dumps", "/a/"},
         true,
         {"_so_dumps:2112311530_so_dumps.zip:" + d, ":2112311530.zip:/a/"}},
        {"closing line first, no databases", {"_nada", "/a/"}, false, {":2112311530.zip:/a/"}},
        {"empty groups one after another",
         {"_a", "_b", "_c", "/x/", "_d", "_e"},
         false,
         {"_d:2112311530_d.zip:/x/"}},
        {"prefix ends at the first semicolon",
         {"/a/", "_nome;comentario;mais"},
         false,
         {"_nome:2112311530_nome.zip:/a/"}},
        {"a leading blank makes a source", {"/a/", " _x"}, false, {":2112311530.zip:/a/| _x"}},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Planejar(c.linhas, c.comDump), c.esperado) << c.nome;
    }
}

TEST(TBackupFile, EveryGroupIsNamedEvenTheOnesDroppedAfterwards) {
    TnPlanoBackup plano{TBackupFile()};
    MontarArquivosBackup(plano, {QStringLiteral("_a"), QStringLiteral("_b")}, QStringLiteral("S"),
                         QStringLiteral(".7z"));
    ASSERT_EQ(plano.size(), 3);
    EXPECT_EQ(plano[0].FileBackup, QStringList{QStringLiteral("S_a.7z")});
    EXPECT_EQ(plano[1].FileBackup, QStringList{QStringLiteral("S_b.7z")});
    EXPECT_TRUE(plano[2].FileBackup.isEmpty()); // appended after the last closing line, never named
    RemoverGruposVazios(plano);
    EXPECT_TRUE(plano.isEmpty());
}

// An archive already there under a name of this run waits beside it until
// the run is over: gone once the run made its replacement, back when it did
// not. The one named for a group that packs nothing is deleted, as nothing
// will replace it.
TEST(TBackupFile, AnEarlierArchiveOfTheSameNameWaitsAsideUntilItsReplacementIsMade) {
    struct Caso {
        const char* nome;
        bool refeito;       // the run made the archive again
        bool sobraAnterior; // a copy left aside by a run that was killed
    };
    const Caso casos[] = {
        {"made again", true, false},
        {"not made", false, false},
        {"not made, with a copy a killed run left aside", false, true},
        {"made again, with a copy a killed run left aside", true, true},
    };
    for (const Caso& c : casos) {
        tnt::PastaTemporaria pasta;
        const QString dir = pasta.Caminho() + QLatin1Char('/');
        const QString arquivo = pasta.Escrever(QStringLiteral("2112311530.zip"), "velho");
        const QString vazio =
            pasta.Escrever(QStringLiteral("2112311530_v.zip"), "de um grupo vazio");
        const QString outro = pasta.Escrever(QStringLiteral("2112311530_x.zip.bak"), "fica");
        const QString sobra = arquivo + QStringLiteral(".anterior");
        if (c.sobraAnterior) {
            pasta.Escrever(QStringLiteral("2112311530.zip.anterior"), "de uma execucao morta");
        }
        TnPlanoBackup plano{TBackupFile()};
        // "_v" closes an empty group; "/a/" makes the one named by the stamp.
        MontarArquivosBackup(plano, {QStringLiteral("_v"), QStringLiteral("/a/")},
                             QStringLiteral("2112311530"), ExtensaoBackup(false));
        {
            TnArquivosAnteriores anteriores;
            anteriores.Afastar(plano, dir);
            EXPECT_FALSE(QFile::exists(arquivo)) << c.nome;
            EXPECT_FALSE(QFile::exists(vazio)) << c.nome;
            if (c.refeito) {
                pasta.Escrever(QStringLiteral("2112311530.zip"), "novo");
            }
            anteriores.DescartarSubstituidos();
            anteriores.Restaurar();
        }
        EXPECT_EQ(tnt::LerArquivo(arquivo), c.refeito ? "novo" : "velho") << c.nome;
        EXPECT_EQ(tnt::LerArquivo(sobra), c.sobraAnterior ? "de uma execucao morta" : "") << c.nome;
        EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), c.sobraAnterior ? 3 : 2) << c.nome;
        EXPECT_TRUE(QFile::exists(outro)) << c.nome;
    }
    // A folder of the archive's name is not an archive: it stays put.
    tnt::PastaTemporaria comPasta;
    const QString pastaComNome = comPasta.Caminho() + QStringLiteral("/2112311530.zip");
    QDir().mkpath(pastaComNome + QStringLiteral("/dentro"));
    {
        TnPlanoBackup plano{TBackupFile()};
        MontarArquivosBackup(plano, {QStringLiteral("/a/")}, QStringLiteral("2112311530"),
                             ExtensaoBackup(false));
        TnArquivosAnteriores anteriores;
        anteriores.Afastar(plano, comPasta.Caminho() + QLatin1Char('/'));
        // While the run packs, the folder is where the user put it.
        EXPECT_TRUE(QFileInfo(pastaComNome + QStringLiteral("/dentro")).isDir());
        EXPECT_FALSE(QFileInfo::exists(pastaComNome + QStringLiteral(".anterior")));
    }
    // Nothing to move aside is not an error.
    tnt::PastaTemporaria vazia;
    EXPECT_EQ(Planejar({QStringLiteral("/a/")}, false, vazia.Caminho() + QLatin1Char('/')).size(),
              1);
}

TEST(TBackupFile, AStampWithASeparatorTouchesNothingElsewhere) {
    tnt::PastaTemporaria pasta;
    const QString alheio = pasta.Escrever(QStringLiteral("31/12/2021.zip"), "de outro");
    TnPlanoBackup plano{TBackupFile()};
    MontarArquivosBackup(plano, {QStringLiteral("/a/")}, QStringLiteral("31/12/2021"),
                         QStringLiteral(".zip"));
    EXPECT_EQ(plano[0].FileBackup, QStringList{QStringLiteral("31/12/2021.zip")});
    TnArquivosAnteriores anteriores;
    anteriores.Afastar(plano, pasta.Caminho() + QLatin1Char('/'));
    EXPECT_TRUE(QFile::exists(alheio));
    EXPECT_FALSE(QFile::exists(alheio + QStringLiteral(".anterior")));
}

TEST(TBackupFile, ItemFolderIsTheTextUpToItsLastSeparator) {
    struct Caso {
        const char* texto;
        const char* dir;
    };
    const Caso casos[] = {
        {"/vOvevuzi/Usuario/", "/vOvevuzi/Usuario"},
        {"/dados/*.fdb", "/dados"},
        {"/arquivo.txt", "/"},
        {"/", "/"},
        {"relativo.txt", ""},
    };
    for (const auto& c : casos) {
        const TBackupItem i = TBackupItem::DoTexto(QString::fromUtf8(c.texto));
        EXPECT_EQ(i.Dir, QString::fromUtf8(c.dir)) << c.texto;
        EXPECT_EQ(i.FileName, QString::fromUtf8(c.texto));
    }
}

TEST(TBackupFile, NameMaskFormatsTheStampOrFallsBackToTheDefault) {
    QString mascara = QStringLiteral("YYMMDDHHNN");
    EXPECT_EQ(NomePelaMascara(mascara, kQuando), QStringLiteral("2112311530"));
    EXPECT_EQ(mascara, QStringLiteral("YYMMDDHHNN"));

    // Quotes left open, and stamps that would leave the destination folder
    // or name a folder in it.
    for (const char* texto : {"'sem fim", "'../../escape_'YYMMDDHHNNSS", "DD/MM/YYYY", "'..'YYMMDD",
                              "YYYY'/'MM", "'a..b'YYMMDD"}) {
        QString invalida = QString::fromUtf8(texto);
        EXPECT_EQ(NomePelaMascara(invalida, kQuando), QStringLiteral("2112311530")) << texto;
        EXPECT_EQ(invalida, QStringLiteral("Mascara inválida: ") + QString::fromUtf8(texto));
    }
    // One dot is a plain character of a name.
    QString ponto = QStringLiteral("YYMMDD'.'HHNN");
    EXPECT_EQ(NomePelaMascara(ponto, kQuando), QStringLiteral("211231.1530"));
    EXPECT_EQ(ponto, QStringLiteral("YYMMDD'.'HHNN"));

    EXPECT_EQ(ExtensaoBackup(true), QStringLiteral(".7z"));
    EXPECT_EQ(ExtensaoBackup(false), QStringLiteral(".zip"));
}
