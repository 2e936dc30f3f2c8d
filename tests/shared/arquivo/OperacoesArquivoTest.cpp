/*
 * Exercises the file operations on real files: reading the error lines of a gbak log, deleting
 * with a wait, choosing a free name and moving without replacing. The log reader runs over a table
 * of byte contents, and the other operations are driven step by step on a folder that each test
 * creates for itself. Where an operation fails, the tests expect a TnErro whose message holds the
 * system error number. Those numbers are Linux errno values: 2 is ENOENT, 17 is EEXIST and 21 is
 * EISDIR.
 */
#include "shared/arquivo/OperacoesArquivo.h"

#include "fixtures/TestEnv.h"
#include "shared/programa/TnErro.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace tn;

namespace {

// A literal with its zero bytes, without the terminating one.
template <size_t N> QByteArray Bytes(const char (&s)[N]) {
    // The size has to be passed: built from the bare pointer, the array would end at the first
    // zero byte, which cuts the UTF-16 case right after its first letter.
    return QByteArray(s, N - 1);
}

// nome becomes part of the gtest name, so it must be unique in the table and made of plain ASCII
// letters and digits.
struct CasoLog {
    const char* nome;
    QByteArray conteudo;
    QString erros;
};

class GbakLogErrors : public ::testing::TestWithParam<CasoLog> {};

TEST_P(GbakLogErrors, KeepsOnlyTheLinesWithERROR) {
    tnt::PastaTemporaria t;
    EXPECT_EQ(LerErrosLog(t.Escrever(QStringLiteral("gbak.log"), GetParam().conteudo)),
              GetParam().erros);
}

// MixedLineEnds ends its lines with CR LF, a lone CR and LF; the two matching lines come back
// joined by CR LF with nothing after the last. Lower-case "error:" does not match. When adding
// bytes, remember that a \x escape swallows every hex digit after it: "\xfeg" works because g is
// not one.
INSTANTIATE_TEST_SUITE_P(
    Cases, GbakLogErrors,
    ::testing::Values(
        CasoLog{
            "NoErrors",
            "gbak:readied database x for backup\ngbak:closing file, committing, and finishing\n",
            ""},
        CasoLog{
            "MixedLineEnds",
            "gbak: ERROR:Unable to complete network request\r\ngbak:exiting before completion due "
            "to errors\r"
            "gbak: ERROR:I/O error during \"open\" operation\ngbak: error:minusculas nao contam\n",
            "gbak: ERROR:Unable to complete network request\r\ngbak: ERROR:I/O error during "
            "\"open\" operation"},
        CasoLog{"LastLineWithoutEnd", "a\ngbak: ERROR:fim", "gbak: ERROR:fim"},
        CasoLog{"Windows1252", "gbak: ERROR:arquivo C:\\Relat\xf3rio.fdb\r\n",
                QStringLiteral("gbak: ERROR:arquivo C:\\Relatório.fdb")},
        CasoLog{"Utf8WithBom", "\xef\xbb\xbfgbak: ERROR:a\xc3\xa7\xc3\xa3o\n",
                QStringLiteral("gbak: ERROR:ação")},
        CasoLog{"Utf16WithBom", Bytes("\xff\xfeg\0:\0 \0E\0R\0R\0O\0R\0:\0x\0\n\0"), "g: ERROR:x"},
        CasoLog{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(LerErrosLog, MissingFileFailsWithTheSystemError) {
    tnt::PastaTemporaria t;
    try {
        // A normal return runs into FAIL(), so the test passes only through the catch.
        LerErrosLog(t.Arquivo(QStringLiteral("falta.log")));
        FAIL() << "no error";
    } catch (const TnErro& e) {
        EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Erro 2 - ")))
            << e.Mensagem().toStdString();
    }
}

TEST(ApagarComEspera, DeletesWhatIsMissingOrFreedLater) {
    tnt::PastaTemporaria t;
    // Deleting a name that does not exist counts as done and must not throw.
    ApagarComEspera(t.Arquivo(QStringLiteral("nao existe")));
    const QString f = t.Escrever(QStringLiteral("x.fdb"), "x");
    ApagarComEspera(f);
    EXPECT_FALSE(QFileInfo::exists(f));

    // Something that cannot be deleted as a file (a folder) stands in for a
    // locked file until a thread frees it after about a second, putting a
    // plain file in its place.
    const QString preso = t.Arquivo(QStringLiteral("preso"));
    // The file inside makes preso a folder, and unlinking a folder fails for as long as it is
    // there.
    t.Escrever(QStringLiteral("preso/dentro"), "");
    const QString livre = t.Escrever(QStringLiteral("livre"), "agora um arquivo");
    // Set before the renames: were it set after them, the delete could succeed between the second
    // rename and the store, and the check below would fail by chance.
    std::atomic<bool> liberado{false};
    std::thread liberar([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        liberado = true;
        // The folder has to leave first, because QDir::rename does not replace an existing name.
        QDir().rename(preso, t.Arquivo(QStringLiteral("afastado")));
        QDir().rename(livre, preso);
    });
    EXPECT_NO_THROW(ApagarComEspera(preso));
    // Shows that the call waited for the thread instead of returning early.
    EXPECT_TRUE(liberado);
    // The thread uses t and the local names by reference, so it must end before they go. An ASSERT
    // placed above this line could return with the thread still joinable, which terminates the
    // program.
    liberar.join();
}

TEST(ApagarComEspera, WhatIsNeverFreedFailsWithTheSystemError) {
    tnt::PastaTemporaria t;
    t.Escrever(QStringLiteral("preso/dentro"), "");
    try {
        ApagarComEspera(t.Arquivo(QStringLiteral("preso")));
        FAIL() << "no error";
    } catch (const TnErro& e) {
        EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Erro 21 - ")))
            << e.Mensagem().toStdString();
    }
    // The failed delete must not have emptied the folder either.
    EXPECT_TRUE(QFileInfo::exists(t.Arquivo(QStringLiteral("preso/dentro"))));
}

// The plain name is tried first, then _1, _2 and so on. The test occupies each name it was just
// given, so every call has to go one step further.
TEST(NomeLivre, FirstNameThatDoesNotExist) {
    tnt::PastaTemporaria t;
    const QString base = t.Arquivo(QStringLiteral("x"));
    EXPECT_EQ(NomeLivre(base, QStringLiteral("fbk")), base + QStringLiteral(".fbk"));
    t.Escrever(QStringLiteral("x.fbk"), "");
    EXPECT_EQ(NomeLivre(base, QStringLiteral("fbk")), base + QStringLiteral("_1.fbk"));
    t.Escrever(QStringLiteral("x_1.fbk"), "");
    EXPECT_EQ(NomeLivre(base, QStringLiteral("fbk")), base + QStringLiteral("_2.fbk"));
    // A folder or a dangling link takes the name just as a file does.
    QDir().mkpath(t.Arquivo(QStringLiteral("x_2.fbk")));
    // The link's target does not exist, so QFileInfo::exists says false for x_3.fbk; a search
    // relying on that alone would give out _3 here.
    QFile::link(t.Arquivo(QStringLiteral("nada")), t.Arquivo(QStringLiteral("x_3.fbk")));
    EXPECT_EQ(NomeLivre(base, QStringLiteral("fbk")), base + QStringLiteral("_4.fbk"));
}

// The restore moves a live database aside: a move must never replace a file,
// and a failed one leaves both names as they were.
TEST(MoverArquivo, RenamesWithoutReplacingAnything) {
    tnt::PastaTemporaria t;
    const QString base = t.Escrever(QStringLiteral("Meus Dados/BASE.FDB"), "base");
    const QString velho = t.Arquivo(QStringLiteral("Meus Dados/BASEvelho.fdb"));
    // The check must leave base in place, since the real move comes right after it.
    EXPECT_NO_THROW(ConferirMoverArquivo(base, velho));
    MoverArquivo(base, velho);
    EXPECT_FALSE(QFileInfo::exists(base));
    EXPECT_EQ(tnt::LerArquivo(velho), QByteArray("base"));

    t.Escrever(QStringLiteral("Meus Dados/BASE.FDB"), "nova");
    // Both functions must refuse with the same message, so that the check foretells what the move
    // would say.
    for (const auto& mover : {ConferirMoverArquivo, MoverArquivo}) {
        try {
            mover(base, velho);
            // FAIL() would leave the test here; ADD_FAILURE lets the loop go on to the second
            // function.
            ADD_FAILURE() << "an existing target must fail the move";
        } catch (const TnErro& e) {
            EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Não foi possível mover \"") + base +
                                                QStringLiteral("\" para \"") + velho))
                << e.Mensagem().toStdString();
            EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("Erro 17 - ")));
        }
    }
    // The contents differ, "nova" against "base", so a swap or an overwrite would show.
    EXPECT_EQ(tnt::LerArquivo(base), QByteArray("nova"));
    EXPECT_EQ(tnt::LerArquivo(velho), QByteArray("base"));

    const QString ausente = t.Arquivo(QStringLiteral("ausente.fdb"));
    EXPECT_THROW(ConferirMoverArquivo(ausente, t.Arquivo(QStringLiteral("x"))), TnErro);
    EXPECT_THROW(MoverArquivo(ausente, t.Arquivo(QStringLiteral("x"))), TnErro);
    EXPECT_FALSE(QFileInfo::exists(t.Arquivo(QStringLiteral("x"))));
}

TEST(MoverArquivo, AcrossFileSystemsCopiesAndDeletes) {
    // A plain rename cannot cross file systems (EXDEV), so moving from the temporary folder to
    // shared memory needs a copy followed by a delete.
    QTemporaryDir memoria(QStringLiteral("/dev/shm/tnt-mover-XXXXXX"));
    tnt::PastaTemporaria t;
    if (!memoria.isValid()) {
        GTEST_SKIP() << "no memory file system here";
    }
    // 3 << 20 is 3,145,728 bytes, more than a copy with a small buffer can handle in one round.
    const QString origem = t.Escrever(QStringLiteral("a.fdb"), QByteArray(3 << 20, 'x'));
    const QString destino = memoria.filePath(QStringLiteral("a.fdb"));
    MoverArquivo(origem, destino);
    EXPECT_FALSE(QFileInfo::exists(origem));
    EXPECT_EQ(tnt::LerArquivo(destino), QByteArray(3 << 20, 'x'));
}

} // namespace
