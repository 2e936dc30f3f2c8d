// ConferirVersoes on tool files that carry the version strings Firebird's
// binaries carry, in a temporary program folder.
#include "fendral/core/operacao/TnConferenciaVersoes.h"

#include "fendral/core/ApoioFendral.h"
#include "fixtures/TestEnv.h"
#include "shared/programa/Programa.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tn;
using namespace tn::fendral;
using namespace tnt;

namespace {

// Exercises the comparison of gbak, gfix and the Firebird client library by the version text found
// inside their files, with small made-up contents in place of real tools. The fixture writes gbak
// and the client with the same version; each test writes its own gfix and then calls Conferir,
// which builds the checker from the paths as they are at that moment. gbak's version is the
// reference: a mismatch ends in a warning and a false result, unless a matching gfix copy lies in
// the folder.
QByteArray Binario(const char* versao) {
    // The literal is split after \x7f because a hex escape swallows the hex digits that follow,
    // and "E" is one. For "3.0.11.33637" the text becomes "LI-V3.0.11.33637 Firebird 3.0".
    return QByteArray("\x7f"
                      "ELF....") +
           "LI-V" + versao + " Firebird " + QByteArray(versao).left(3) + QByteArray(64, '\0');
}

class ConferenciaVersoes : public ::testing::Test {
protected:
    void SetUp() override {
        DefinirPastaPrograma(FPrograma.Caminho());
        FGbak = FPrograma.Escrever(QStringLiteral("gbak"), Binario("3.0.11.33637"));
        FCliente = FPrograma.Escrever(QStringLiteral("libfbclient.so.2"), Binario("3.0.11.33637"));
    }
    void TearDown() override { DefinirPastaPrograma(QString()); }
    bool Conferir() { return TnConferenciaVersoes(FHost, FGfix, FGbak).Conferir(); }

    PastaTemporaria FPrograma;
    QString FGbak;
    QString FGfix;
    QString FCliente;
    HostGravador FHost;
};

TEST_F(ConferenciaVersoes, SameVersionsTouchNothing) {
    FGfix = FPrograma.Escrever(QStringLiteral("gfix"), Binario("3.0.11.33637"));
    EXPECT_TRUE(Conferir());
    EXPECT_TRUE(FHost.avisos.isEmpty());
}

TEST_F(ConferenciaVersoes, GfixOfAnotherVersionWithoutACopyWarns) {
    FGfix = FPrograma.Escrever(QStringLiteral("gfix"), Binario("2.5.9.27139"));
    EXPECT_FALSE(Conferir());
    EXPECT_EQ(FHost.avisos,
              QStringList{QStringLiteral("A versão do arquivo ") + FGfix +
                          QStringLiteral(" é 2.5.9.27139\r\n e esperava-se 3.0.11.33637 que é a "
                                         "versão do arquivo ") +
                          FGbak +
                          QStringLiteral(".\r\n\r\nFavor copiar a versão correta para o "
                                         "diretório do aplicativo.")});
}

// A copy carrying the first numbers of gbak's version is put in place; the
// replaced gfix stays under its own versioned name.
TEST_F(ConferenciaVersoes, GfixOfAnotherVersionWithACopyIsReplaced) {
    FGfix = FPrograma.Escrever(QStringLiteral("gfix"), Binario("2.5.9.27139"));
    // The suffix is the first two numbers of gbak's version, 3.0 from 3.0.11.33637, while the
    // replaced file is kept under its full version, gfix_2.5.9.27139.
    FPrograma.Escrever(QStringLiteral("gfix_3.0"), Binario("3.0.11.33637"));
    EXPECT_TRUE(Conferir());
    EXPECT_TRUE(FHost.avisos.isEmpty());
    EXPECT_TRUE(LerArquivo(FGfix) == Binario("3.0.11.33637"));
    EXPECT_TRUE(LerArquivo(FPrograma.Arquivo(QStringLiteral("gfix_2.5.9.27139"))) ==
                Binario("2.5.9.27139"));
}

TEST_F(ConferenciaVersoes, ClientOfAnotherVersionWarns) {
    FGfix = FPrograma.Escrever(QStringLiteral("gfix"), Binario("3.0.11.33637"));
    // Overwrites the matching client from SetUp. The warning calls it fbclient.dll, whatever the
    // file's name on disk.
    FPrograma.Escrever(QStringLiteral("libfbclient.so.2"), Binario("2.5.9.27139"));
    EXPECT_FALSE(Conferir());
    EXPECT_EQ(FHost.avisos,
              QStringList{QStringLiteral("A versão do arquivo fbclient.dll é 2.5.9.27139\r\n e "
                                         "esperava-se 3.0.11.33637 que é a versão do arquivo ") +
                          FGbak +
                          QStringLiteral(".\r\n\r\nFavor copiar a versão correta para o "
                                         "diretório do aplicativo.")});
}

// Without gbak there is no reference: nothing can be matched.
TEST_F(ConferenciaVersoes, WithoutGbakNothingMatches) {
    FGfix = FPrograma.Escrever(QStringLiteral("gfix"), Binario("3.0.11.33637"));
    FGbak = FPrograma.Arquivo(QStringLiteral("nao-existe"));
    EXPECT_FALSE(Conferir());
    // Two warnings show that the check goes on after the first mismatch.
    EXPECT_EQ(FHost.avisos.size(), 2);
}

} // namespace
