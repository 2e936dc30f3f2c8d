/*
 * Exercises the folder walk, the size lookup, the file copy and the read-only check against real
 * files in temporary folders. The walk is tested on one fixed tree, rebuilt for each test, and its
 * results are compared as sorted relative paths. The copy reports failure through its return value
 * and errno, so those tests read errno straight after the call and then look at what is left on
 * disk. The tests use POSIX calls such as symlink, mkfifo and chmod to set up file types and
 * modes.
 */
#include "shared/arquivo/Arquivos.h"

#include "fixtures/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

using namespace tn;
using tnt::PastaTemporaria;

namespace {

// A small tree with what a data folder really holds: nested folders, hidden
// files, temporary files and a folder named Temp.
class FileTree : public ::testing::Test {
protected:
    // Only files are named here; the folders come from the slashes in their names. Both Temp and
    // MeuTemp are present so that a mask matching part of a name can be told from one matching the
    // whole name.
    void SetUp() override {
        for (const char* nome : {"base.fdb", "base.tmp", ".oculto", "dados/notas.txt",
                                 "dados/BASE2.FDB", "dados/x.tmp", "dados/fundo/z.fdb",
                                 "Temp/t.fdb", "Temp/dentro/u.fdb", "MeuTemp/v.fdb"}) {
            FPasta.Escrever(QString::fromLatin1(nome), "x");
        }
    }

    // Turns the absolute paths of the walk into relative, sorted ones, so the expected lists
    // depend neither on the temporary folder's name nor on the order in which the system returns
    // entries. The sort is by character code: the dot comes before capitals and capitals before
    // small letters, hence ".oculto", "MeuTemp", "Temp", "base.fdb".
    QStringList Listar(const QString& incluir, const QString& excluir, bool recursivo) const {
        QStringList lista;
        ListarArquivos(FPasta.Caminho(), incluir, excluir, recursivo, lista);
        const QString base = FPasta.Caminho() + QLatin1Char('/');
        for (QString& s : lista) {
            // EXPECT is needed here, as ASSERT returns without a value and does not compile in a
            // function that returns a list.
            EXPECT_TRUE(s.startsWith(base)) << s.toStdString();
            s = s.mid(base.size());
        }
        lista.sort();
        return lista;
    }

    PastaTemporaria FPasta;
};

} // namespace

TEST_F(FileTree, FiltersFilesAndFoldersByTheFolderRule) {
    struct Caso {
        const char* incluir;
        const char* excluir;
        bool recursivo;
        QStringList esperado;
    };
    // Masks ignore case: "*.fdb" also finds BASE2.FDB, and "*temp*" skips both Temp and MeuTemp.
    // An enclosed mask such as "/temp/" must match the whole folder name, so MeuTemp stays listed
    // while Temp and everything below it goes. Expected lists must be written in the sort order of
    // Listar.
    const Caso casos[] = {
        {"", "", false, {".oculto", "base.fdb", "base.tmp"}},
        {"",
         "*.tmp",
         true,
         {".oculto", "MeuTemp/v.fdb", "Temp/dentro/u.fdb", "Temp/t.fdb", "base.fdb",
          "dados/BASE2.FDB", "dados/fundo/z.fdb", "dados/notas.txt"}},
        // The include mask filters files but does not stop the descent.
        {"*.fdb",
         "",
         true,
         {"MeuTemp/v.fdb", "Temp/dentro/u.fdb", "Temp/t.fdb", "base.fdb", "dados/BASE2.FDB",
          "dados/fundo/z.fdb"}},
        // A name mask skips a folder when its enclosed form matches as well.
        {"",
         "*temp*",
         true,
         {".oculto", "base.fdb", "base.tmp", "dados/BASE2.FDB", "dados/fundo/z.fdb",
          "dados/notas.txt", "dados/x.tmp"}},
        // With no include mask the enclosed form alone never skips a folder...
        {"",
         "/Temp/",
         true,
         {".oculto", "MeuTemp/v.fdb", "Temp/dentro/u.fdb", "Temp/t.fdb", "base.fdb", "base.tmp",
          "dados/BASE2.FDB", "dados/fundo/z.fdb", "dados/notas.txt", "dados/x.tmp"}},
        // ...with one, the folder fails it and the enclosed form skips it,
        // also as jobs written on Windows spell it.
        {"*.fdb",
         "/temp/",
         true,
         {"MeuTemp/v.fdb", "base.fdb", "dados/BASE2.FDB", "dados/fundo/z.fdb"}},
        {"*.fdb",
         "\\Temp\\;*.tmp",
         true,
         {"MeuTemp/v.fdb", "base.fdb", "dados/BASE2.FDB", "dados/fundo/z.fdb"}},
        {"*.fdb;*.txt",
         "*fundo*",
         true,
         {"MeuTemp/v.fdb", "Temp/dentro/u.fdb", "Temp/t.fdb", "base.fdb", "dados/BASE2.FDB",
          "dados/notas.txt"}},
    };
    for (const auto& c : casos) {
        // The masks go into the message because every row fails on this same line.
        EXPECT_EQ(
            Listar(QString::fromLatin1(c.incluir), QString::fromLatin1(c.excluir), c.recursivo),
            c.esperado)
            << "include '" << c.incluir << "' exclude '" << c.excluir << "'";
    }
}

TEST_F(FileTree, FolderWithoutTrailingSeparatorAndUnreadableFolders) {
    // The entry already in the list shows that the walk appends to what the caller passes and does
    // not clear it.
    QStringList lista{QStringLiteral("antes")};
    ListarArquivos(FPasta.Arquivo(QStringLiteral("dados")), QStringLiteral("*.txt"), QString(),
                   false, lista);
    // The folder was passed without a final slash, yet the path must come back with exactly one
    // between folder and file name.
    EXPECT_EQ(lista, QStringList({QStringLiteral("antes"), FPasta.Arquivo("dados/notas.txt")}));
    // A missing folder, and below it a plain file given as the folder, add nothing and raise
    // nothing, so the count stays at two.
    ListarArquivos(FPasta.Arquivo(QStringLiteral("nao-existe")), QString(), QString(), true, lista);
    ListarArquivos(FPasta.Arquivo(QStringLiteral("base.fdb")), QString(), QString(), true, lista);
    EXPECT_EQ(lista.size(), 2);
}

TEST_F(FileTree, LinksToFoldersAreNotFollowedAndSpecialFilesNotListed) {
    // A link back to the top would make the walk endless.
    ASSERT_EQ(::symlink(QFile::encodeName(FPasta.Caminho()).constData(),
                        QFile::encodeName(FPasta.Arquivo("dados/volta")).constData()),
              0);
    // A relative link target is resolved from the link's own folder, so this one reaches the
    // base.fdb beside it.
    ASSERT_EQ(::symlink("base.fdb", QFile::encodeName(FPasta.Arquivo("atalho.fdb")).constData()),
              0);
    ASSERT_EQ(::symlink("sumiu", QFile::encodeName(FPasta.Arquivo("quebrado.fdb")).constData()), 0);
    // The pipe's name fits the "*.fdb" mask, so only its file type can keep it out of the list.
    ASSERT_EQ(::mkfifo(QFile::encodeName(FPasta.Arquivo("fila.fdb")).constData(), 0600), 0);
    // The link to a file is listed under its own name, while the broken link and the pipe are not.
    // Had the walk entered dados/volta, the same files would appear again under that path.
    EXPECT_EQ(Listar(QStringLiteral("*.fdb"), QString(), true),
              QStringList({"MeuTemp/v.fdb", "Temp/dentro/u.fdb", "Temp/t.fdb", "atalho.fdb",
                           "base.fdb", "dados/BASE2.FDB", "dados/fundo/z.fdb"}));
}

TEST(TamanhoArquivo, PlainNamesWildcardsFoldersAndMissingFiles) {
    PastaTemporaria p;
    // The two sizes differ, so the returned number also tells which file a pattern found.
    p.Escrever(QStringLiteral("a.zip"), QByteArray(1500, 'z'));
    p.Escrever(QStringLiteral("b[1].zip"), QByteArray(7, 'z'));
    const QString base = p.Caminho() + QLatin1Char('/');
    struct Caso {
        const char* nome;
        std::int64_t esperado;
    };
    // Square brackets stand for themselves: read as a character set, "b[1].zip" would look for
    // b1.zip and give -1 instead of 7. Unlike the masks of the folder walk, names here respect
    // case, so "A.ZIP" is not found.
    const Caso casos[] = {
        {"a.zip", 1500}, {"a.*", 1500}, {"?.zip", 1500}, {"b[1].zip", 7},
        {"b[1]*", 7},    {"c.zip", -1}, {"*.rar", -1},   {"A.ZIP", -1},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(TamanhoArquivo(base + QString::fromLatin1(c.nome)), c.esperado) << c.nome;
    }
    // An existing folder gives 0 and something not found gives -1, so callers must not treat the
    // two alike.
    EXPECT_EQ(TamanhoArquivo(p.Caminho()), 0);
    EXPECT_EQ(TamanhoArquivo(base + QStringLiteral("nada/*")), -1);
    EXPECT_EQ(TamanhoArquivo(QString()), -1);
}

TEST(CopiarArquivo, ReplacesOrRefusesAndKeepsContentAndTime) {
    PastaTemporaria p;
    // 3 << 20 is 3,145,728 bytes, against the six bytes of the old target, so a copy that stops
    // early shows up in the comparison.
    const QString origem = p.Escrever(QStringLiteral("origem.bin"), QByteArray(3 << 20, 'o'));
    const QString destino = p.Escrever(QStringLiteral("destino.bin"), "antigo");
    // An explicit mode makes the later permission check independent of the umask the tests run
    // under.
    ASSERT_EQ(::chmod(QFile::encodeName(origem).constData(), 0640), 0);

    // With true as the third argument an existing target is refused and keeps its content; with
    // false it is replaced.
    EXPECT_FALSE(CopiarArquivo(origem, destino, true));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(tnt::LerArquivo(destino), QByteArray("antigo"));

    ASSERT_TRUE(CopiarArquivo(origem, destino, false));
    EXPECT_EQ(tnt::LerArquivo(destino), tnt::LerArquivo(origem));
    EXPECT_EQ(QFileInfo(destino).lastModified(), QFileInfo(origem).lastModified());
    EXPECT_EQ(QFileInfo(destino).permissions(), QFileInfo(origem).permissions());

    const QString novo = p.Arquivo(QStringLiteral("novo.bin"));
    // The refusing mode must still create a target that does not exist yet.
    ASSERT_TRUE(CopiarArquivo(origem, novo, true));
    EXPECT_EQ(QFileInfo(novo).size(), 3 << 20);
    // Nothing of the copy's own working files is left beside the targets.
    EXPECT_EQ(QDir(p.Caminho()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST(CopiarArquivo, FailuresLeaveTheSystemReasonAndNoTrace) {
    PastaTemporaria p;
    const QString origem = p.Escrever(QStringLiteral("origem.txt"), "dados");
    p.Escrever(QStringLiteral("pasta/dentro.txt"), "x");
    struct Caso {
        QString origem;
        QString destino;
        int erro;
    };
    // The rows cover a missing source, a folder as source, a folder as target, a plain file used
    // as a parent folder, and a missing parent folder. The last one also shows that the copy does
    // not create folders.
    const Caso casos[] = {
        {p.Arquivo("falta.txt"), p.Arquivo("d.txt"), ENOENT},
        {p.Arquivo("pasta"), p.Arquivo("d.txt"), EISDIR},
        {origem, p.Arquivo("pasta"), EISDIR},
        {origem, p.Arquivo("origem.txt/d.txt"), ENOTDIR},
        {origem, p.Arquivo("sem-pasta/d.txt"), ENOENT},
    };
    for (const auto& c : casos) {
        // Cleared for each row, since a code left by the row before could otherwise pass for the
        // expected one.
        errno = 0;
        EXPECT_FALSE(CopiarArquivo(c.origem, c.destino, false)) << c.destino.toStdString();
        EXPECT_EQ(errno, c.erro) << c.destino.toStdString();
    }
    // Checked once after all rows, with hidden entries included, so a partial target or working
    // file left by any of them fails the test.
    EXPECT_EQ(QDir(p.Caminho()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("origem.txt"), QStringLiteral("pasta")}));
}

TEST(CopiarArquivo, ALinkAsTargetKeepsBeingALink) {
    PastaTemporaria p;
    const QString origem = p.Escrever(QStringLiteral("novo.conf"), "novo");
    const QString real = p.Escrever(QStringLiteral("etc/firebird.conf"), "velho");
    const QString link = p.Arquivo(QStringLiteral("firebird.conf"));
    // The link is relative, so its target has to be resolved from the link's folder and not from
    // the current directory.
    ASSERT_EQ(::symlink("etc/firebird.conf", QFile::encodeName(link).constData()), 0);
    ASSERT_TRUE(CopiarArquivo(origem, link, false));
    // Renaming a finished copy over the link's path would turn the link into a plain file; the new
    // content has to land in the file it points to.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(tnt::LerArquivo(real), QByteArray("novo"));
}

TEST(ArquivoSomenteLeitura, OwnerWriteBitDecides) {
    PastaTemporaria p;
    const QString f = p.Escrever(QStringLiteral("f.txt"), "x");
    EXPECT_FALSE(ArquivoSomenteLeitura(f));
    ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0444), 0);
    EXPECT_TRUE(ArquivoSomenteLeitura(f));
    // 0266 gives the owner write but not read permission: the file counts as writable although its
    // owner cannot read it.
    ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0266), 0);
    EXPECT_FALSE(ArquivoSomenteLeitura(f));
    // A missing file is not reported as read-only, so a false result does not prove that the file
    // exists.
    EXPECT_FALSE(ArquivoSomenteLeitura(p.Arquivo(QStringLiteral("falta.txt"))));
}
