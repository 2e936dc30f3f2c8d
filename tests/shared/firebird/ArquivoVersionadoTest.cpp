/*
 * Checks how files with a version in their name are found and put in the place of a tool or
 * message file, keeping the replaced one under its own version. The first tests call the naming,
 * lookup and replacement functions directly; the ToolAlignment ones run the whole alignment, which
 * compares the client's version with the files in the program folder and the server's root. The
 * files are fabricated and hold little more than a version, so comparing contents tells which file
 * ended up where. The program folder, the root, the client and the message display are set through
 * free functions and outlive a test, so whoever sets them must clear them again.
 */
#include "shared/firebird/ArquivoVersionado.h"

#include "fixtures/TestEnv.h"
#include "shared/firebird/AlinharFerramentasFirebird.h"
#include "shared/firebird/InstalacaoFirebird.h"
#include "shared/programa/Mensagem.h"
#include "shared/programa/Programa.h"
#include "shared/programa/TnErro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tn;

namespace {

// The series is the first two parts of the version: "2.5.2.26540" gives "2.5" and the text
// "LI-V2.5.2.26540 Firebird 2.5", closed by a zero. The 64 zeros in front mean that the reader has
// to search for the text.
QByteArray Binario(const QString& versao) {
    const QString serie = versao.section(QLatin1Char('.'), 0, 1);
    return QByteArray(64, '\0') + ("LI-V" + versao + " Firebird " + serie).toLatin1() + '\0';
}

// The length is given because the literal contains zeros. The '?' at index 4 merely holds the
// place of quinto, the byte that the version is read from: 0x04 reads as 2.5.2 and 0xC8 as 2.1.3.
QByteArray BytesMensagens(unsigned char quinto) {
    QByteArray b("\x01\x01\x00\x00?\x4e\x02\x00", 8);
    b[4] = char(quinto);
    return b;
}

// Every message shown while the object lives, instead of stderr.
struct Mensagens {
    QStringList textos;
    Mensagens() {
        // The lambda keeps this object's address, so the object must stay where it was created; a
        // copy would not receive the messages.
        DefinirExibidor([this](const QString& t) { textos << t; });
    }
    // The display function must go with the object, or the next message would write into a
    // destroyed list.
    ~Mensagens() { DefinirExibidor({}); }
};

// In libfbclient.so.2 the extension starts at the first dot and is ".so.2", not ".2". Dots in the
// folder part do not count, so "/p.d/gfix" has none. The suffix goes in front of that extension,
// or at the end when there is none.
TEST(ArquivoVersionado, ExtensionAndVersionedNames) {
    EXPECT_EQ(ExtensaoVersionada(QStringLiteral("/p/gbak")), QString());
    EXPECT_EQ(ExtensaoVersionada(QStringLiteral("/p/gbak.exe")), QStringLiteral(".exe"));
    EXPECT_EQ(ExtensaoVersionada(QStringLiteral("/p.d/firebird.msg")), QStringLiteral(".msg"));
    EXPECT_EQ(ExtensaoVersionada(QStringLiteral("/p.d/gfix")), QString());
    EXPECT_EQ(ExtensaoVersionada(QStringLiteral("/p/libfbclient.so.2")), QStringLiteral(".so.2"));
    EXPECT_EQ(InserirAntesDaExtensao(QStringLiteral("/p/libfbclient.so.2"), QStringLiteral("_3.0")),
              QStringLiteral("/p/libfbclient_3.0.so.2"));
    EXPECT_EQ(InserirAntesDaExtensao(QStringLiteral("/p/gbak"), QStringLiteral("_2.5.9.27139")),
              QStringLiteral("/p/gbak_2.5.9.27139"));
}

// For 2.5.9.27139 the candidates are _2.5.9.27139, _2.5.9, _2.5 and _2, and the longest one on
// disk wins. The files are created from short to long, so each new one must take over from the one
// before.
TEST(LocalizarArqVerAproximada, LongestPartOfTheVersionThatExists) {
    tnt::PastaTemporaria t;
    const QString gbak = t.Arquivo(QStringLiteral("gbak"));
    EXPECT_EQ(LocalizarArqVerAproximada(QStringLiteral("2.5.9.27139"), gbak), QString());
    t.Escrever(QStringLiteral("gbak_2"), "");
    EXPECT_EQ(LocalizarArqVerAproximada(QStringLiteral("2.5.9.27139"), gbak),
              t.Arquivo(QStringLiteral("gbak_2")));
    t.Escrever(QStringLiteral("gbak_2.5"), "");
    t.Escrever(QStringLiteral("gbak_2.5.9"), "");
    EXPECT_EQ(LocalizarArqVerAproximada(QStringLiteral("2.5.9.27139"), gbak),
              t.Arquivo(QStringLiteral("gbak_2.5.9")));
    t.Escrever(QStringLiteral("gbak_2.5.9.27139"), "");
    EXPECT_EQ(LocalizarArqVerAproximada(QStringLiteral("2.5.9.27139"), gbak),
              t.Arquivo(QStringLiteral("gbak_2.5.9.27139")));
    // Never more than the parts the version has; an empty version finds nothing.
    EXPECT_EQ(LocalizarArqVerAproximada(QStringLiteral("2.5"), gbak),
              t.Arquivo(QStringLiteral("gbak_2.5")));
    EXPECT_EQ(LocalizarArqVerAproximada(QString(), gbak), QString());

    // With an extension the version stands before it: 2.1.3.18185 finds no
    // firebird_2.1.3.18185.msg or firebird_2.1.3.msg and settles for firebird_2.1.msg.
    t.Escrever(QStringLiteral("firebird_2.1.msg"), "");
    EXPECT_EQ(LocalizarArqVerAproximada(QStringLiteral("2.1.3.18185"),
                                        t.Arquivo(QStringLiteral("firebird.msg"))),
              t.Arquivo(QStringLiteral("firebird_2.1.msg")));

    // The recovery tool takes a bare name as being in its own folder.
    DefinirPastaPrograma(t.Caminho());
    EXPECT_EQ(LocalizarArqVerAproximada(QStringLiteral("2.5.9.1"), QStringLiteral("gbak"),
                                        TnVariante::Recuperacao),
              t.Arquivo(QStringLiteral("gbak_2.5.9")));
    // Cleared so that later tests do not look for bare names in a folder that is gone.
    DefinirPastaPrograma({});
}

// The name for the old file comes from the version read in the old file itself, 2.5.2.26540, and
// not from the name of the copy that replaces it.
TEST(RenomearArqVerAproximada, KeepsTheOldOneWithItsVersion) {
    Mensagens m;
    tnt::PastaTemporaria t;
    const QString alvo = t.Escrever(QStringLiteral("gbak"), Binario(QStringLiteral("2.5.2.26540")));
    QFile::setPermissions(alvo, QFile::permissions(alvo) | QFile::ExeOwner);
    const QString origem =
        t.Escrever(QStringLiteral("gbak_2.5.9"), Binario(QStringLiteral("2.5.9.27139")));
    // The target comes first and the source second; swapped, the call would overwrite the shipped
    // copy.
    RenomearArqVerAproximada(alvo, origem);
    EXPECT_EQ(tnt::LerArquivo(alvo), Binario(QStringLiteral("2.5.9.27139")));
    EXPECT_EQ(tnt::LerArquivo(t.Arquivo(QStringLiteral("gbak_2.5.2.26540"))),
              Binario(QStringLiteral("2.5.2.26540")));
    // The source is copied, not moved, so it can serve again.
    EXPECT_TRUE(QFileInfo::exists(origem));
    EXPECT_TRUE(m.textos.isEmpty());

    // Nothing given: nothing done.
    RenomearArqVerAproximada(QString(), origem);
    RenomearArqVerAproximada(alvo, QString());
    EXPECT_EQ(tnt::LerArquivo(alvo), Binario(QStringLiteral("2.5.9.27139")));
}

// A missing source throws before the target is touched. This differs from a copy that fails, which
// is shown as a message and does not throw.
TEST(RenomearArqVerAproximada, MissingSourceRaises) {
    tnt::PastaTemporaria t;
    const QString alvo = t.Escrever(QStringLiteral("gbak"), "x");
    try {
        RenomearArqVerAproximada(alvo, t.Arquivo(QStringLiteral("gbak_9")));
        FAIL() << "no error";
    } catch (const TnErro& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("RenomearArqVerAproximada: Arquivo não existe: ") +
                                    t.Arquivo(QStringLiteral("gbak_9")));
    }
    EXPECT_EQ(tnt::LerArquivo(alvo), QByteArray("x"));
}

// A message file has no version text; its keep name comes from the fifth byte. 0x04 gives 2.5.2,
// placed before the extension: firebird_2.5.2.msg.
TEST(RenomearArqVerAproximada, MessageFileIsKeptUnderItsOwnVersion) {
    tnt::PastaTemporaria t;
    const QString alvo = t.Escrever(QStringLiteral("firebird.msg"), BytesMensagens(0x04));
    const QString origem = t.Escrever(QStringLiteral("firebird_2.1.msg"), BytesMensagens(0xC8));
    RenomearArqVerAproximada(alvo, origem);
    EXPECT_EQ(tnt::LerArquivo(alvo), BytesMensagens(0xC8));
    EXPECT_EQ(tnt::LerArquivo(t.Arquivo(QStringLiteral("firebird_2.5.2.msg"))),
              BytesMensagens(0x04));
}

TEST(RenomearArqVerAproximada, TargetThatCannotBeReplacedIsMovedAside) {
    // A folder in the target's place cannot be copied over, but it can be
    // moved; its keep name is taken by a folder that cannot be deleted, so
    // the "-1" name is used.
    Mensagens m;
    tnt::PastaTemporaria t;
    // Writing below gbak/ makes the target itself a folder. No version can be read from it, so its
    // keep name is "gbak_" with nothing after the underscore.
    t.Escrever(QStringLiteral("gbak/conteudo"), "velho");
    // The file inside keeps the folder gbak_ from being deleted to make room.
    t.Escrever(QStringLiteral("gbak_/ocupado"), "");
    const QString origem =
        t.Escrever(QStringLiteral("gbak_3.0"), Binario(QStringLiteral("3.0.11.33637")));
    RenomearArqVerAproximada(t.Arquivo(QStringLiteral("gbak")), origem);
    EXPECT_EQ(tnt::LerArquivo(t.Arquivo(QStringLiteral("gbak"))),
              Binario(QStringLiteral("3.0.11.33637")));
    // The old folder moved as a whole, contents included, under the name with "-1".
    EXPECT_EQ(tnt::LerArquivo(t.Arquivo(QStringLiteral("gbak_-1/conteudo"))), QByteArray("velho"));
    EXPECT_TRUE(QFileInfo::exists(t.Arquivo(QStringLiteral("gbak_/ocupado"))));
    // The way round succeeded, so the user must not be told about the first failed attempt.
    EXPECT_TRUE(m.textos.isEmpty()) << m.textos.join(QLatin1Char('\n')).toStdString();
}

// Each block has its own Mensagens, so each count starts from zero and covers a single call.
TEST(RenomearArqVerAproximada, FinalFailureIsReportedExceptMessagesInTheBackupTool) {
    tnt::PastaTemporaria t;
    const QString origem =
        t.Escrever(QStringLiteral("gbak_3.0"), Binario(QStringLiteral("3.0.11.33637")));
    // The folder falta does not exist, so the copy fails with error 2 (ENOENT), and moving a
    // target aside cannot help.
    const QString alvo = t.Arquivo(QStringLiteral("falta/gbak"));
    {
        Mensagens m;
        RenomearArqVerAproximada(alvo, origem);
        // ASSERT, because textos[0] below would be out of range on an empty list.
        ASSERT_EQ(m.textos.size(), 1);
        EXPECT_TRUE(m.textos[0].startsWith(QStringLiteral("RenomearArqVerAproximada: Erro 2 - ")))
            << m.textos[0].toStdString();
        EXPECT_TRUE(m.textos[0].endsWith(
            QStringLiteral("\r\n\r\nImpossível copiar o arquivo ") + origem +
            QStringLiteral(" para ") + alvo +
            QStringLiteral(".\r\nSolicite ao administrador copiar manualmente o arquivo "
                           "ou liberar permissão total na pasta para o sistema "
                           "funcionar corretamente.")))
            << m.textos[0].toStdString();
    }
    const QString msg = t.Arquivo(QStringLiteral("falta/firebird.msg"));
    {
        Mensagens m;
        // The target's name decides the silence: the source is still the gbak copy, yet a failure
        // on firebird.msg shows nothing in the default variant.
        RenomearArqVerAproximada(msg, origem);
        EXPECT_TRUE(m.textos.isEmpty());
    }
    {
        // The recovery tool reports every file, with the short text.
        Mensagens m;
        RenomearArqVerAproximada(msg, origem, TnVariante::Recuperacao);
        ASSERT_EQ(m.textos.size(), 1);
        EXPECT_TRUE(m.textos[0].startsWith(QStringLiteral("RenomearArqVerAproximada: Erro 2 - ")));
        EXPECT_FALSE(m.textos[0].contains(QStringLiteral("Impossível")));
    }
}

// The target is given as "gfix" with no folder. The recovery variant has to resolve it against the
// program folder both for the replacement and for the keep copy, or the files would land in the
// current folder.
TEST(RenomearArqVerAproximada, RecoveryPutsABareNameInTheProgramFolder) {
    tnt::PastaTemporaria t;
    DefinirPastaPrograma(t.Caminho());
    const QString origem =
        t.Escrever(QStringLiteral("gfix_3.0"), Binario(QStringLiteral("3.0.11.33637")));
    t.Escrever(QStringLiteral("gfix"), Binario(QStringLiteral("2.5.9.27139")));
    RenomearArqVerAproximada(QStringLiteral("gfix"), origem, TnVariante::Recuperacao);
    DefinirPastaPrograma({});
    EXPECT_EQ(tnt::LerArquivo(t.Arquivo(QStringLiteral("gfix"))),
              Binario(QStringLiteral("3.0.11.33637")));
    EXPECT_EQ(tnt::LerArquivo(t.Arquivo(QStringLiteral("gfix_2.5.9.27139"))),
              Binario(QStringLiteral("2.5.9.27139")));
}

// The program folder, the Firebird root and the client, all fabricated.
class ToolAlignment : public ::testing::Test {
protected:
    tnt::PastaTemporaria t;
    QString p;
    QString raiz;
    // Declared last and so destroyed first: the display function is cleared before the folder is
    // removed.
    Mensagens m;

    void SetUp() override {
        // The trailing slash matters, because the tests append bare names, as in p + "gbak".
        p = t.Arquivo(QStringLiteral("prog/"));
        raiz = t.Arquivo(QStringLiteral("servidor/"));
        QDir().mkpath(p);
        QDir().mkpath(raiz);
        DefinirPastaPrograma(p);
        DefinirDiretorioFirebird(raiz);
    }
    // Runs after a failed ASSERT too, so the paths of one test do not reach the next.
    void TearDown() override {
        DefinirPastaPrograma({});
        DefinirDiretorioFirebird({});
        DefinirClienteFirebird({});
    }
    // A second call writes another version to the same path. The alignment must therefore read the
    // client afresh each time; a version remembered by path would go stale within one test.
    void Cliente(const QString& versao) {
        DefinirClienteFirebird(
            t.Escrever(QStringLiteral("cliente/libfbclient.so.2"), Binario(versao)));
    }
};

// The client is 2.5.9.27139 and gbak is 2.5.2.26540, so gbak is replaced. Both gbak_2.5.9 and
// gbak_2.5 would fit; their contents differ, which proves that the longer name was taken.
TEST_F(ToolAlignment, CopyOfTheClientsVersionTakesThePlaceAndTheOldOneIsKept) {
    Cliente(QStringLiteral("2.5.9.27139"));
    t.Escrever(QStringLiteral("prog/gbak"), Binario(QStringLiteral("2.5.2.26540")));
    t.Escrever(QStringLiteral("prog/gbak_2.5.9"), Binario(QStringLiteral("2.5.9.27139")));
    t.Escrever(QStringLiteral("prog/gbak_2.5"), Binario(QStringLiteral("2.5.0.1")));
    t.Escrever(QStringLiteral("prog/gfix"), Binario(QStringLiteral("2.5.9.27139")));
    AlinharFerramentasFirebird();
    EXPECT_EQ(tnt::LerArquivo(p + QStringLiteral("gbak")), Binario(QStringLiteral("2.5.9.27139")));
    EXPECT_EQ(tnt::LerArquivo(p + QStringLiteral("gbak_2.5.2.26540")),
              Binario(QStringLiteral("2.5.2.26540")));
    // gfix already matched: untouched, no keep copy.
    EXPECT_FALSE(QFileInfo::exists(p + QStringLiteral("gfix_2.5.9.27139")));
    EXPECT_TRUE(m.textos.isEmpty());
}

TEST_F(ToolAlignment, WithoutACopyNothingChangesAndNothingIsReported) {
    Cliente(QStringLiteral("2.5.9.27139"));
    t.Escrever(QStringLiteral("prog/gbak"), Binario(QStringLiteral("2.5.2.26540")));
    // Comparing the whole listing also catches a stray keep copy, which a look at gbak alone would
    // miss.
    const QStringList antes = QDir(p).entryList(QDir::Files);
    AlinharFerramentasFirebird();
    EXPECT_EQ(QDir(p).entryList(QDir::Files), antes);
    EXPECT_EQ(tnt::LerArquivo(p + QStringLiteral("gbak")), Binario(QStringLiteral("2.5.2.26540")));
    EXPECT_TRUE(m.textos.isEmpty());
}

// A tool that is absent is treated as one to be filled in when a copy for the client exists: gfix
// appears, while gbak, which has no copy, stays absent.
TEST_F(ToolAlignment, ToolMissingFromTheProgramFolderGetsTheCopy) {
    Cliente(QStringLiteral("3.0.11.33637"));
    const QString copia = t.Escrever(QStringLiteral("prog/gfix_3.0.11.33637"),
                                     Binario(QStringLiteral("3.0.11.33637")));
    // The permission is set on the copy so that the check below can show it is carried over;
    // without it the new gfix could not be run.
    QFile::setPermissions(copia, QFile::permissions(copia) | QFile::ExeOwner);
    AlinharFerramentasFirebird();
    EXPECT_EQ(tnt::LerArquivo(p + QStringLiteral("gfix")), Binario(QStringLiteral("3.0.11.33637")));
    EXPECT_TRUE(QFileInfo(p + QStringLiteral("gfix")).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(p + QStringLiteral("gbak")));
}

TEST_F(ToolAlignment, TheServersMessageFile) {
    // 2.5.2 message file and a 2.5.2 client: nothing happens.
    Cliente(QStringLiteral("2.5.2.26540"));
    t.Escrever(QStringLiteral("servidor/firebird.msg"), BytesMensagens(0x04));
    t.Escrever(QStringLiteral("prog/firebird_2.1.msg"), BytesMensagens(0xC8));
    // The file says 2.5.2 and the client 2.5.2.26540: three parts against four must not be taken
    // for a difference that brings in the 2.1 copy.
    AlinharFerramentasFirebird();
    EXPECT_EQ(tnt::LerArquivo(raiz + QStringLiteral("firebird.msg")), BytesMensagens(0x04));

    // A 2.1.3 client: the shipped 2.1 copy replaces it, the old one is kept
    // beside it in the server's folder.
    Cliente(QStringLiteral("2.1.3.18185"));
    // No copy is named for the full 2.1.3.18185 or for 2.1.3, so firebird_2.1.msg is used. It is
    // read from the program folder but written to the server's root.
    AlinharFerramentasFirebird();
    EXPECT_EQ(tnt::LerArquivo(raiz + QStringLiteral("firebird.msg")), BytesMensagens(0xC8));
    EXPECT_EQ(tnt::LerArquivo(raiz + QStringLiteral("firebird_2.5.2.msg")), BytesMensagens(0x04));
}

// 0xE0 stands for no known version, so the file is left alone even though a copy named for the
// client's 3.0 series is at hand. The copy's different fifth byte would reveal a replacement.
TEST_F(ToolAlignment, UnrecognisedMessagesStay) {
    Cliente(QStringLiteral("3.0.11.33637"));
    t.Escrever(QStringLiteral("servidor/firebird.msg"), BytesMensagens(0xE0));
    t.Escrever(QStringLiteral("prog/firebird_3.0.msg"), BytesMensagens(0x01));
    AlinharFerramentasFirebird();
    EXPECT_EQ(tnt::LerArquivo(raiz + QStringLiteral("firebird.msg")), BytesMensagens(0xE0));
}

} // namespace
