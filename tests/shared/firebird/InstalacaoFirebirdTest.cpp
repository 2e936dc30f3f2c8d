/*
 * Checks how a Firebird installation is found (root, bin folder, client library, programs) and how
 * a version is read out of a file: from a text in binaries, from the fifth byte in firebird.msg.
 * Most tests build a fabricated tree and point the search at it, adding places one by one so that
 * each new file shows which place goes first. A few also read what is installed on the machine.
 * The injected paths outlive a test, so the tests that set them hold a Restaurar object.
 */
#include "shared/firebird/InstalacaoFirebird.h"

#include "fixtures/TestEnv.h"
#include "shared/firebird/VersaoArquivo.h"
#include "shared/processo/LocalizarPrograma.h"
#include "shared/programa/Programa.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tn;

namespace {

// A literal with its zero bytes, without the terminating one.
template <size_t N> QByteArray Bytes(const char (&s)[N]) {
    // N counts the zero that the compiler adds, hence N - 1. The explicit size also keeps what
    // follows an inner zero, such as the second version text in one of the cases below.
    return QByteArray(s, N - 1);
}

// A file that passes for a Firebird binary of that version.
QByteArray Binario(const QString& versao, const QString& serie) {
    // "\x7f" stands apart from "ELF" because E is a hex digit and would otherwise be read as part
    // of the escape. The zeros before the version and the x bytes after it make the reader find
    // the text in the middle of other content.
    return QByteArray("\x7f"
                      "ELF\x02\x01\x01") +
           QByteArray(300, '\0') + "libz.so.1\0" +
           ("LI-V" + versao + " Firebird " + serie).toLatin1() + '\0' + QByteArray(100, 'x');
}

// LocalizarPrograma passes over files that cannot be executed, so the written script needs the
// owner's execute bit to count as a program.
QString Executavel(const tnt::PastaTemporaria& pasta, const QString& nome) {
    const QString c = pasta.Escrever(nome, "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(c, QFile::permissions(c) | QFile::ExeOwner);
    return c;
}

// Done in a destructor so that an ASSERT that leaves the test early still clears the paths.
struct Restaurar {
    ~Restaurar() {
        DefinirPastaPrograma({});
        DefinirDiretorioFirebird({});
        DefinirDiretorioBinFirebird({});
        DefinirClienteFirebird({});
        DefinirPastasBibliotecas({});
    }
};

// The places are filled from the weakest rule to the strongest: first versioned folders, then the
// opt folder, then the variable. With none of them the answer is an empty string.
TEST(DiretorioFirebird, OrderOfTheRules) {
    tnt::PastaTemporaria t;
    TnLocaisFirebird l;
    l.pastaOpt = t.Arquivo(QStringLiteral("opt/firebird"));
    l.pastaVersoes = t.Arquivo(QStringLiteral("lib/firebird/"));
    EXPECT_EQ(LocalizarDiretorioFirebird(l), QString());

    t.Escrever(QStringLiteral("lib/firebird/2.5/firebird.conf"), "");
    t.Escrever(QStringLiteral("lib/firebird/3.0/firebird.conf"), "");
    t.Escrever(QStringLiteral("lib/firebird/10.0/outro.txt"),
               ""); // no firebird.conf: not an installation
    t.Escrever(QStringLiteral("lib/firebird/4.0/firebird.conf"), "");
    t.Escrever(QStringLiteral("lib/firebird/velho/firebird.conf"), "");
    // 4.0 is the highest version with a firebird.conf. 10.0 is higher but lacks the file, and
    // velho has the file but is not a number.
    EXPECT_EQ(LocalizarDiretorioFirebird(l), t.Arquivo(QStringLiteral("lib/firebird/4.0/")));

    // For the opt folder its existence is enough; no firebird.conf is written into it here.
    QDir().mkpath(l.pastaOpt);
    EXPECT_EQ(LocalizarDiretorioFirebird(l), l.pastaOpt + QLatin1Char('/'));

    // The variable wins without a look at the disk: this test creates nothing at /srv/fb, and the
    // path comes back with a slash added.
    l.variavel = QStringLiteral("/srv/fb");
    EXPECT_EQ(LocalizarDiretorioFirebird(l), QStringLiteral("/srv/fb/"));
}

TEST(DiretorioFirebird, BinFolderAndClientCanBeInjected) {
    Restaurar r;
    tnt::PastaTemporaria t;
    t.Escrever(QStringLiteral("raiz/bin/gbak"), "");
    DefinirDiretorioFirebird(t.Arquivo(QStringLiteral("raiz")));
    EXPECT_EQ(DiretorioFirebird(), t.Arquivo(QStringLiteral("raiz/")));
    // The bin folder was not set here; it follows from the injected root.
    EXPECT_EQ(DiretorioBinFirebird(), t.Arquivo(QStringLiteral("raiz/bin/")));

    // The client is searched in the program's folder before the root's lib/.
    DefinirPastaPrograma(t.Arquivo(QStringLiteral("prog")));
    // Replaces the system's library folders, so that a client installed on the machine cannot
    // decide the result.
    DefinirPastasBibliotecas({t.Arquivo(QStringLiteral("sistema"))});
    t.Escrever(QStringLiteral("sistema/libfbclient.so.2"),
               Binario(QStringLiteral("3.0.1.1"), QStringLiteral("3.0")));
    EXPECT_EQ(ClienteFirebird(), t.Arquivo(QStringLiteral("sistema/libfbclient.so.2")));
    t.Escrever(QStringLiteral("raiz/lib/libfbclient.so.2"),
               Binario(QStringLiteral("3.0.2.2"), QStringLiteral("3.0")));
    EXPECT_EQ(ClienteFirebird(), t.Arquivo(QStringLiteral("raiz/lib/libfbclient.so.2")));
    t.Escrever(QStringLiteral("prog/libfbclient.so.2"),
               Binario(QStringLiteral("2.5.9.27139"), QStringLiteral("2.5")));
    EXPECT_EQ(ClienteFirebird(), t.Arquivo(QStringLiteral("prog/libfbclient.so.2")));
    // Each fabricated client has its own version, so the number alone shows that the copy in the
    // program folder is meant.
    EXPECT_EQ(VersaoArquivo(NomeClienteFirebird()), QStringLiteral("2.5.9.27139"));

    // A client set explicitly beats the search, even though the copy in the program folder is
    // still there.
    DefinirClienteFirebird(t.Arquivo(QStringLiteral("sistema/libfbclient.so.2")));
    EXPECT_EQ(VersaoArquivo(ClienteFirebird()), QStringLiteral("3.0.1.1"));
}

TEST(LocalizarPrograma, ProgramFolderThenFirebirdBinThenPath) {
    Restaurar r;
    tnt::PastaTemporaria t;
    DefinirPastaPrograma(t.Arquivo(QStringLiteral("prog")));
    DefinirDiretorioBinFirebird(t.Arquivo(QStringLiteral("fb/bin")));
    QDir().mkpath(t.Arquivo(QStringLiteral("prog")));
    // sh serves as a program that any Unix has on its path; it is the fallback while neither
    // folder holds one.
    const QString noPath = LocalizarNoPath(QStringLiteral("sh"));
    ASSERT_FALSE(noPath.isEmpty());
    EXPECT_EQ(LocalizarPrograma(QStringLiteral("sh")), noPath);

    const QString bin = Executavel(t, QStringLiteral("fb/bin/sh"));
    EXPECT_EQ(LocalizarPrograma(QStringLiteral("sh")), bin);
    // A file that cannot be executed is passed over.
    t.Escrever(QStringLiteral("prog/sh"), "");
    EXPECT_EQ(LocalizarPrograma(QStringLiteral("sh")), bin);
    const QString prog = Executavel(t, QStringLiteral("prog/sh"));
    EXPECT_EQ(LocalizarPrograma(QStringLiteral("sh")), prog);

    EXPECT_EQ(LocalizarPrograma(QStringLiteral("tn-nao-existe-em-lugar-algum")), QString());
    // A full path is not searched for: it comes back unchanged if it can be executed, and a
    // missing one gives an empty string.
    EXPECT_EQ(LocalizarPrograma(bin), bin);
    EXPECT_EQ(LocalizarPrograma(t.Arquivo(QStringLiteral("prog/falta"))), QString());
}

struct CasoVersao {
    const char* nome;
    QByteArray conteudo;
    QString versao;
};

class FileVersionStrings : public ::testing::TestWithParam<CasoVersao> {};

TEST_P(FileVersionStrings, ReadFromTheBytes) {
    tnt::PastaTemporaria t;
    EXPECT_EQ(VersaoArquivo(t.Escrever(QStringLiteral("arquivo"), GetParam().conteudo)),
              GetParam().versao);
}

// A version needs a platform prefix and four numbers: LI-V, WI-V and the LI-T of test builds
// count, while "3.0.11" or a bare "version 3.0.11.33637" do not. The first match is not simply
// taken: with 6.3.11.3363737 ahead of 3.0.11.33637 the answer is the latter, but a 6.3 text
// standing alone is still returned.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileVersionStrings,
    ::testing::Values(
        CasoVersao{"Firebird3", Binario(QStringLiteral("3.0.11.33637"), QStringLiteral("3.0")),
                   "3.0.11.33637"},
        CasoVersao{"Windows25", Bytes("MZ\0\0WI-V2.5.9.27139 Firebird 2.5\0"), "2.5.9.27139"},
        // Client libraries also carry the InterBase-compatible string first.
        CasoVersao{"CompatibilityStringFirst",
                   Bytes("LI-V6.3.11.3363737 Firebird 3.0\0xx\0LI-V3.0.11.33637 Firebird 3.0\0"),
                   "3.0.11.33637"},
        CasoVersao{"OnlyCompatibilityString", Bytes("LI-V6.3.11.33637 Firebird 3.0\0"),
                   "6.3.11.33637"},
        CasoVersao{"Beta", Bytes("LI-T4.0.0.1963 Firebird 4.0 Release Candidate 1\0"),
                   "4.0.0.1963"},
        CasoVersao{"ThreeNumbersDoNotCount", Bytes("LI-V3.0.11 Firebird 3.0\0"), ""},
        CasoVersao{"NoPlatformPrefix", Bytes("version 3.0.11.33637 Firebird 3.0\0"), ""},
        CasoVersao{"NoVersion", QByteArray(5000, 'a'), ""}, CasoVersao{"Empty", QByteArray(), ""}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(VersaoArquivo, MissingFileAndInstalledTools) {
    // A missing file gives an empty string and does not throw, so callers cannot tell it from a
    // file without a version.
    EXPECT_EQ(VersaoArquivo(QStringLiteral("/tn/nao/existe/gbak")), QString());
    const QString gbak = LocalizarNoPath(QStringLiteral("gbak"));
    TN_REQUIRE(!gbak.isEmpty(), "gbak (firebird3.0-utils) is needed");
    const QString v = VersaoArquivo(gbak);
    // Ties the test to the Firebird 3.0 tools; another installed series fails here.
    EXPECT_TRUE(v.startsWith(QLatin1String("3.0."))) << v.toStdString();
    // The installed client and tools come from one build.
    EXPECT_EQ(VersaoArquivo(ClienteFirebird()), v);
    EXPECT_EQ(VersaoArquivo(LocalizarNoPath(QStringLiteral("gfix"))), v);
}

struct CasoMsg {
    unsigned char byte;
    const char* versao;
};

// The two last entries are bytes outside the table and must give an empty version, not the nearest
// one.
TEST(VersaoFirebirdMsg, TableOfTheFifthByte) {
    const CasoMsg casos[] = {{0xAC, "1.5"},   {0xD0, "2.0"},   {0x9C, "2.1.0"}, {0xD4, "2.1.2"},
                             {0xC8, "2.1.3"}, {0xF4, "2.5.0"}, {0x3C, "2.5.1"}, {0x04, "2.5.2"},
                             {0xB0, "2.5.5"}, {0xE0, ""},      {0x00, ""}};
    tnt::PastaTemporaria t;
    for (const CasoMsg& c : casos) {
        QByteArray bytes("\x01\x01\x00\x00?\x4e\x02\x00", 8);
        // The cast is needed because QByteArray holds char, which may be signed, while the table
        // goes up to 0xF4.
        bytes[4] = char(c.byte);
        EXPECT_EQ(VersaoFirebirdMsg(t.Escrever(QStringLiteral("firebird.msg"), bytes)),
                  QString::fromLatin1(c.versao))
            << int(c.byte);
        // Only five bytes are needed.
        EXPECT_EQ(VersaoFirebirdMsg(t.Escrever(QStringLiteral("curto.msg"), bytes.left(5))),
                  QString::fromLatin1(c.versao));
    }
    // A file that ends before the fifth byte gives an empty version, as a missing file does;
    // neither throws.
    EXPECT_EQ(VersaoFirebirdMsg(t.Escrever(QStringLiteral("curto.msg"), "\x01\x01\x00\x04")),
              QString());
    EXPECT_EQ(VersaoFirebirdMsg(t.Arquivo(QStringLiteral("falta.msg"))), QString());
}

// A genuine Firebird 3 file must come out as unknown, like 0xE0 in the table. The alignment
// depends on this: a message file without a known version is left as it is.
TEST(VersaoFirebirdMsg, Firebird3MessagesAreNotInTheTable) {
    const QString raiz = DiretorioFirebird();
    TN_REQUIRE(QFile::exists(raiz + QStringLiteral("firebird.msg")),
               "an installed firebird.msg is needed");
    EXPECT_EQ(VersaoFirebirdMsg(raiz + QStringLiteral("firebird.msg")), QString());
}

} // namespace
