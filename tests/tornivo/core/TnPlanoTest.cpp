/*
 * Checks how a list of source lines becomes a plan of archives. Planejar runs the two steps in
 * their order, filling and naming the groups and then dropping the empty ones, and Descrever turns
 * each group into one text so that a whole plan is compared at once. Tests that need the plan
 * before the dropping, or another stamp, call MontarArquivosBackup themselves. The last two cover
 * the folder taken from an item and the name mask.
 */
#include "tornivo/core/TnPlano.h"

#include "fixtures/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tn;

namespace {

// Under the mask YYMMDDHHNN this moment gives 2112311530, the stamp used in most tests here; its
// seconds do not show.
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

// The plan has to start with one group, because the dump is put there before the lines are read.
// It therefore lands in the archive that the first closing line names, or in the plain one when no
// line closes a group.
QStringList Planejar(const QStringList& linhas, bool comDump, const QString& dir = QString()) {
    TnPlanoBackup plano{TBackupFile()};
    if (comDump) {
        plano[0].BackupItems.append(TBackupItem::DoTexto(QStringLiteral("/bk/Firebird/base.FBK")));
    }
    MontarArquivosBackup(plano, linhas, QStringLiteral("2112311530"), ExtensaoBackup(false), dir);
    RemoverGruposVazios(plano);
    QStringList grupos;
    for (const TBackupFile& g : plano) {
        grupos << Descrever(g);
    }
    return grupos;
}

} // namespace

// A line starting with an underscore closes the group gathered so far and names it; later sources
// go into a new group. The name ends at the first semicolon, so "_fotos;imagens do site" gives
// 2112311530_fotos.zip, and sources after the last closing line go to 2112311530.zip. In the case
// with _a to _e only _d has a source, so one archive is left of six groups.
TEST(Plano, GroupsAndNamesFollowTheUnderscoreLines) {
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

TEST(Plano, EveryGroupIsNamedEvenTheOnesDroppedAfterwards) {
    TnPlanoBackup plano{TBackupFile()};
    MontarArquivosBackup(plano, {QStringLiteral("_a"), QStringLiteral("_b")}, QStringLiteral("S"),
                         QStringLiteral(".7z"), QString());
    // Each closing line opens one more group, so two lines turn the first group into three.
    ASSERT_EQ(plano.size(), 3);
    EXPECT_EQ(plano[0].FileBackup, QStringList{QStringLiteral("S_a.7z")});
    EXPECT_EQ(plano[1].FileBackup, QStringList{QStringLiteral("S_b.7z")});
    EXPECT_TRUE(plano[2].FileBackup.isEmpty()); // appended after the last closing line, never named
    RemoverGruposVazios(plano);
    EXPECT_TRUE(plano.isEmpty());
}

// The whole name has to match: 2112311530_x.zip.bak begins with the same stamp and stays.
TEST(Plano, AnArchiveOfTheSameNameIsDeletedBeforePacking) {
    tnt::PastaTemporaria pasta;
    const QString dir = pasta.caminho() + QLatin1Char('/');
    const QString velho = pasta.escrever(QStringLiteral("2112311530.zip"), "velho");
    const QString outro = pasta.escrever(QStringLiteral("2112311530_x.zip.bak"), "fica");
    // The first group is named even when it ends up empty and dropped.
    EXPECT_TRUE(Planejar({}, false, dir).isEmpty());
    EXPECT_FALSE(QFile::exists(velho));
    EXPECT_TRUE(QFile::exists(outro));
    // Nothing to delete is not an error.
    EXPECT_EQ(Planejar({QStringLiteral("/a/")}, false, dir).size(), 1);
}

// The slashes in the stamp make the archive's name a path, and a file lies exactly there below the
// folder. The name is kept as given, yet that file must survive.
TEST(Plano, AStampWithASeparatorDeletesNothingElsewhere) {
    tnt::PastaTemporaria pasta;
    const QString alheio = pasta.escrever(QStringLiteral("31/12/2021.zip"), "de outro");
    TnPlanoBackup plano{TBackupFile()};
    MontarArquivosBackup(plano, {QStringLiteral("/a/")}, QStringLiteral("31/12/2021"),
                         QStringLiteral(".zip"), pasta.caminho() + QLatin1Char('/'));
    EXPECT_EQ(plano[0].FileBackup, QStringList{QStringLiteral("31/12/2021.zip")});
    EXPECT_TRUE(QFile::exists(alheio));
}

// The separator itself is cut off, except at the root: "/arquivo.txt" gives "/", while an empty
// folder means the text has no separator at all. FileName keeps the whole text, wildcards
// included.
TEST(Plano, ItemFolderIsTheTextUpToItsLastSeparator) {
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

TEST(Plano, NameMaskFormatsTheStampOrFallsBackToTheDefault) {
    QString mascara = QStringLiteral("YYMMDDHHNN");
    EXPECT_EQ(NomePelaMascara(mascara, kQuando), QStringLiteral("2112311530"));
    EXPECT_EQ(mascara, QStringLiteral("YYMMDDHHNN"));

    // The quote is never closed, so the mask is invalid. The name falls back to the default stamp,
    // and the variable passed as the mask comes back holding the message.
    QString invalida = QStringLiteral("'sem fim");
    EXPECT_EQ(NomePelaMascara(invalida, kQuando), QStringLiteral("2112311530"));
    EXPECT_EQ(invalida, QStringLiteral("Mascara inválida: 'sem fim"));

    EXPECT_EQ(ExtensaoBackup(true), QStringLiteral(".7z"));
    EXPECT_EQ(ExtensaoBackup(false), QStringLiteral(".zip"));
}
