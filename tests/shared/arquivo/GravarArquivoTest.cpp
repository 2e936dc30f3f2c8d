/*
 * Writes text files through GravarArquivo and reads them back as raw bytes. A target that must be
 * kept is skipped without an error, whereas a target that cannot be written raises TnErro. Without
 * a file name the text goes to a generated name in the Temp folder below the program folder, which
 * the last test redirects for its own length.
 */
#include "shared/arquivo/GravarArquivo.h"

#include "fixtures/TestEnv.h"
#include "shared/programa/Programa.h"
#include "shared/programa/TnErro.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tn;
using tnt::PastaTemporaria;

namespace {
// Points the program folder at a temporary one for the test's length.
class PastaDoPrograma {
public:
    // The program folder is set through a free function and outlives this object, so the
    // destructor has to reset it, even when an ASSERT leaves the test early.
    explicit PastaDoPrograma(const QString& pasta) { DefinirPastaPrograma(pasta); }
    // Sets an empty folder and not the former one, so objects of this class must not be nested.
    ~PastaDoPrograma() { DefinirPastaPrograma(QString()); }
};
} // namespace

TEST(GravarArquivo, WritesTheWholeTextAndCreatesFolders) {
    PastaTemporaria p;
    const QString f = p.Arquivo(QStringLiteral("a/b/7zcomand.bat"));
    GravarArquivo(QStringLiteral("linha 1\r\nação"), f, true);
    // The text is stored as UTF-8 without a byte order mark, and the line break keeps both its
    // characters.
    EXPECT_EQ(tnt::LerArquivo(f), QByteArray("linha 1\r\na\xc3\xa7\xc3\xa3o"));
    // Empty text still writes: the existing file is cut to zero bytes, not deleted or left alone.
    GravarArquivo(QString(), f, true);
    EXPECT_TRUE(QFile::exists(f));
    EXPECT_EQ(QFileInfo(f).size(), 0);
}

TEST(GravarArquivo, ExistingFilesKeptWithoutOverwriteOrWhenReadOnly) {
    PastaTemporaria p;
    const QString f = p.Escrever(QStringLiteral("x.txt"), "velho");
    GravarArquivo(QStringLiteral("novo"), f, false);
    EXPECT_EQ(tnt::LerArquivo(f), QByteArray("velho"));
    ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0444), 0);
    // Even with overwriting allowed, a read-only file keeps its content, and no exception tells
    // the caller.
    GravarArquivo(QStringLiteral("novo"), f, true);
    EXPECT_EQ(tnt::LerArquivo(f), QByteArray("velho"));
}

TEST(GravarArquivo, FailuresAreRaisedAndLeaveThePreviousContent) {
    PastaTemporaria p;
    const QString arquivo = p.Escrever(QStringLiteral("arquivo"), "conteudo");
    // The parent here is a plain file, so the folder for dentro.txt cannot be created.
    EXPECT_THROW(GravarArquivo(QStringLiteral("x"), arquivo + QStringLiteral("/dentro.txt"), true),
                 TnErro);
    p.Escrever(QStringLiteral("pasta/f"), "x");
    try {
        GravarArquivo(QStringLiteral("x"), p.Arquivo(QStringLiteral("pasta")), true);
        ADD_FAILURE() << "a folder cannot be written as a file";
    } catch (const TnErro& e) {
        EXPECT_TRUE(e.Mensagem().contains(p.Arquivo(QStringLiteral("pasta")))) << e.what();
    }
    EXPECT_EQ(tnt::LerArquivo(arquivo), QByteArray("conteudo"));
}

TEST(GravarArquivo, WithoutNameEachCallGetsANewFileInTemp) {
    PastaTemporaria p;
    // Declared after p and so destroyed first: the program folder is reset before p goes away.
    PastaDoPrograma Programa(p.Caminho());
    GravarArquivo(QStringLiteral("um"), QString(), true);
    GravarArquivo(QStringLiteral("dois"), QString(), true);
    const QDir temp(p.Arquivo(QStringLiteral("Temp")));
    const QStringList nomes = temp.entryList(QDir::Files, QDir::Name);
    // Stops the test here if a file is missing, since nomes[0] and nomes[1] are read below.
    ASSERT_EQ(nomes.size(), 2);
    for (const QString& n : nomes) {
        // GravarArquivo + yymmddhhnnsszzz + .txt
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^GravarArquivo\\d{15}\\.txt$")).match(n).hasMatch())
            << n.toStdString();
    }
    // Names are sorted, so "umdois" also requires the second call's name to sort after the first,
    // even when both fall in the same millisecond.
    EXPECT_EQ(tnt::LerArquivo(temp.filePath(nomes[0])) + tnt::LerArquivo(temp.filePath(nomes[1])),
              QByteArray("umdois"));
}
