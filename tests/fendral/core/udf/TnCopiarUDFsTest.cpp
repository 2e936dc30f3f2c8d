/*
 * Checks the copying of UDF libraries from the program's platform folder to the server's UDF
 * folder, and the warning given when firebird.conf keeps the server from loading them. The program
 * folder, the Firebird root and the message display are settings outside the objects under test,
 * so each test that copies points them at temporary places first and they are emptied afterwards.
 * Tests lay out files on both sides, call Executar, then compare the disk, the list from Arquivos
 * and the collected messages. The platform and UdfAccess checks call static functions directly
 * with paths made for the case.
 */
#include "fendral/core/udf/TnCopiarUDFs.h"

#include "fixtures/TestEnv.h"
#include "fixtures/TnCapturaLog.h"
#include "shared/firebird/InstalacaoFirebird.h"
#include "shared/platform/InfoMaquina.h"
#include "shared/programa/Mensagem.h"
#include "shared/programa/Programa.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tn;
using namespace tn::fendral;

namespace {

// A program folder with its UDF sources and a Firebird root, both temporary;
// messages are collected instead of shown.
class CopiarUDFs : public ::testing::Test {
protected:
    void SetUp() override {
        DefinirPastaPrograma(FPrograma.Caminho() + QLatin1Char('/'));
        DefinirDiretorioFirebird(FRaiz.Caminho());
        // The function captures the fixture, so TearDown has to replace it before the fixture is
        // destroyed.
        DefinirExibidor([this](const QString& t) { FMensagens.append(t); });
    }
    void TearDown() override {
        DefinirExibidor({});
        DefinirPastaPrograma(QString());
        DefinirDiretorioFirebird(QString());
    }
    // The folder name comes from the same Plataforma call the copier's folders follow, so the file
    // lands in udf_linux64 or udf_linux32 according to the machine running the test.
    QString Origem(const QString& nome, const QByteArray& dados = "udf") {
        return FPrograma.Escrever(QStringLiteral("udf_") +
                                      TnCopiarUDFs::Plataforma(Maquina64Bits(), FRaiz.Caminho()) +
                                      QLatin1Char('/') + nome,
                                  dados);
    }
    // Writing the file also creates the UDF folder. A test that needs a server without that folder
    // must not call this.
    QString Destino(const QString& nome, const QByteArray& dados = "instalada") {
        return FRaiz.Escrever(QStringLiteral("UDF/") + nome, dados);
    }
    // The sort is case sensitive, so capitals come before small letters: FreeAdHocUDF.dll is
    // expected ahead of comum.so.
    QStringList NoDestino() const {
        QStringList l = QDir(FRaiz.Arquivo(QStringLiteral("UDF"))).entryList(QDir::Files);
        l.sort();
        return l;
    }

    tnt::PastaTemporaria FPrograma;
    tnt::PastaTemporaria FRaiz;
    QStringList FMensagens;
};

} // namespace

TEST_F(CopiarUDFs, CopiesOnlyWhatTheServerLacksAndTwiceCopiesNothing) {
    Origem(QStringLiteral("nova.so"), "nova");
    Origem(QStringLiteral("Comum.so"), "nossa");
    Origem(QStringLiteral("trelmix.dll"));
    // A subfolder is put under both platform names because only one of them is read on a given
    // machine. It must not appear among the copied files.
    QDir().mkpath(FPrograma.Arquivo(QStringLiteral("udf_linux64/pasta")));
    QDir().mkpath(FPrograma.Arquivo(QStringLiteral("udf_linux32/pasta")));
    Destino(QStringLiteral("comum.so"), "deles");
    Destino(QStringLiteral("FreeAdHocUDF.dll"));
    {
        TnCopiarUDFs c;
        c.Executar();
        // Of three sources only one is left: Comum.so matches the installed comum.so despite the
        // capital, and trelmix.dll is held back by FreeAdHocUDF.dll.
        EXPECT_EQ(c.Arquivos(), QStringList{QStringLiteral("nova.so")});
    }
    EXPECT_EQ(NoDestino(), QStringList({"FreeAdHocUDF.dll", "comum.so", "nova.so"}));
    EXPECT_EQ(tnt::LerArquivo(FRaiz.Arquivo(QStringLiteral("UDF/nova.so"))), QByteArray("nova"));
    // The old content proves that the installed library was kept and not overwritten with "nossa".
    EXPECT_EQ(tnt::LerArquivo(FRaiz.Arquivo(QStringLiteral("UDF/comum.so"))), QByteArray("deles"));
    EXPECT_TRUE(FMensagens.isEmpty()) << FMensagens.join('\n').toStdString();

    // A new object knows nothing of the first run, so the empty list can only come from finding
    // nova.so already in the destination.
    TnCopiarUDFs segunda;
    segunda.Executar();
    EXPECT_TRUE(segunda.Arquivos().isEmpty());
    EXPECT_TRUE(FMensagens.isEmpty());
}

TEST_F(CopiarUDFs, TrelmixGoesWhereFreeAdHocIsMissing) {
    Origem(QStringLiteral("trelmix.dll"));
    FRaiz.Escrever(QStringLiteral("udf/outra.so"), "x"); // the folder in another case
    TnCopiarUDFs c;
    c.Executar();
    // The existing folder is used with the case it has on disk, and the returned path ends in a
    // slash.
    EXPECT_EQ(c.PastaDestinoUDF(), FRaiz.Caminho() + QStringLiteral("/udf/"));
    EXPECT_TRUE(QFileInfo::exists(FRaiz.Arquivo(QStringLiteral("udf/trelmix.dll"))));
}

// The rule goes by the library's name: a Linux server's FreeAdHocUDF.so
// counts as much as a Windows one's .dll.
TEST_F(CopiarUDFs, TrelmixRuleGoesByNameWhateverTheExtension) {
    struct Caso {
        const char* origem;
        const char* destino;
        bool copiado;
    };
    // The first three cases pair different extensions and cases and still hold trelmix back. The
    // last one shows that the whole base name must match: FreeAdHocUDF_old is another library, so
    // trelmix is copied.
    for (const Caso& caso : {Caso{"trelmix.so", "FreeAdHocUDF.so", false},
                             Caso{"trelmix.so", "freeadhocudf.dll", false},
                             Caso{"TRELMIX.DLL", "FreeAdHocUDF.so", false},
                             Caso{"trelmix.so", "FreeAdHocUDF_old.so", true}}) {
        // Each case needs empty folders. A FreeAdHocUDF left from an earlier case would hold
        // trelmix back in the last one.
        QDir(FRaiz.Arquivo(QStringLiteral("UDF"))).removeRecursively();
        QDir(FPrograma.Arquivo(QStringLiteral("udf_linux64"))).removeRecursively();
        QDir(FPrograma.Arquivo(QStringLiteral("udf_linux32"))).removeRecursively();
        Origem(QString::fromLatin1(caso.origem));
        Destino(QString::fromLatin1(caso.destino));
        TnCopiarUDFs c;
        c.Executar();
        EXPECT_EQ(QFileInfo::exists(
                      FRaiz.Arquivo(QStringLiteral("UDF/") + QString::fromLatin1(caso.origem))),
                  caso.copiado)
            << caso.origem << " / " << caso.destino;
    }
}

TEST_F(CopiarUDFs, EachFailedCopyIsReportedAndTheRestGoOn) {
    Origem(QStringLiteral("a.so"));
    Origem(QStringLiteral("b.so"));
    // No UDF folder on the server: every copy fails with its own message.
    TnCopiarUDFs c;
    c.Executar();
    // Two sources give two messages, so the first failure did not end the loop. The size is
    // asserted because an empty list would let the checks below pass without running.
    ASSERT_EQ(FMensagens.size(), 2);
    for (const QString& m : FMensagens) {
        EXPECT_TRUE(m.startsWith(QStringLiteral("TnCopiarUDFs: Erro 2 - "))) << m.toStdString();
        EXPECT_TRUE(m.contains(QStringLiteral("\r\nDe: ") + c.PastaOrigemUDF())) << m.toStdString();
        // With no folder to be found in any case, the destination named in the message is UDF in
        // capitals.
        EXPECT_TRUE(
            m.contains(QStringLiteral("\r\nPara: ") + FRaiz.Caminho() + QStringLiteral("/UDF/")))
            << m.toStdString();
    }
}

TEST_F(CopiarUDFs, NothingWithoutFirebirdOrSources) {
    Destino(QStringLiteral("x.so"));
    // The server folder exists but the program has no source folder, which counts as nothing to do
    // and not as an error.
    TnCopiarUDFs semOrigem;
    semOrigem.Executar();
    EXPECT_TRUE(FMensagens.isEmpty());

    Origem(QStringLiteral("a.so"));
    // The function given here supplies the Firebird root. An empty answer ends the run silently
    // even though a.so is waiting.
    TnCopiarUDFs c([] { return QString(); });
    c.Executar();
    EXPECT_TRUE(c.Arquivos().isEmpty());
    EXPECT_TRUE(FMensagens.isEmpty());
}

TEST(FiltrarJaInstalados, CaseAndTrelmixRule) {
    // Exercised through a real folder pair: names differ only in case.
    tnt::PastaTemporaria programa;
    tnt::PastaTemporaria raiz;
    DefinirPastaPrograma(programa.Caminho() + QLatin1Char('/'));
    DefinirDiretorioFirebird(raiz.Caminho());
    const QString plat = TnCopiarUDFs::Plataforma(Maquina64Bits(), raiz.Caminho());
    for (const char* n : {"TRELMIX.DLL", "ib_udf.so", "Fbudf.SO"}) {
        programa.Escrever(QStringLiteral("udf_%1/%2").arg(plat, QLatin1String(n)), "x");
    }
    raiz.Escrever(QStringLiteral("UDF/fbudf.so"), "x");
    raiz.Escrever(QStringLiteral("UDF/freeadhocudf.DLL"), "x");
    TnCopiarUDFs c;
    c.Executar();
    // Fbudf.SO is already there as fbudf.so and TRELMIX.DLL yields to freeadhocudf.DLL, which
    // leaves ib_udf.so alone.
    EXPECT_EQ(c.Arquivos(), QStringList{QStringLiteral("ib_udf.so")});
    // This test has no fixture to restore the settings, and later tests would otherwise inherit
    // folders that are already deleted.
    DefinirPastaPrograma(QString());
    DefinirDiretorioFirebird(QString());
}

TEST(Plataforma, WordSizeOfTheMachineAndOfTheServer) {
    EXPECT_EQ(TnCopiarUDFs::Plataforma(true, QStringLiteral("/opt/firebird/")),
              QStringLiteral("linux64"));
    EXPECT_EQ(
        TnCopiarUDFs::Plataforma(true, QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0/")),
        QStringLiteral("linux64"));
    // The server's own word size wins over the machine's: a library is loaded into the server
    // process, so an i386 folder on a 64-bit machine asks for linux32.
    EXPECT_EQ(
        TnCopiarUDFs::Plataforma(true, QStringLiteral("/usr/lib/i386-linux-gnu/firebird/3.0/")),
        QStringLiteral("linux32"));
    EXPECT_EQ(TnCopiarUDFs::Plataforma(false, QStringLiteral("/opt/firebird/")),
              QStringLiteral("linux32"));
}

TEST(AvisoUdfAccess, SaysWhenTheServerWillNotLoadThem) {
    struct Caso {
        const char* nome;
        QByteArray conf; // empty: no firebird.conf
        bool firebird4;
        bool aviso;
    };
    // A commented line counts as no setting, so the engine's default decides: silent on Firebird
    // 3, a warning on Firebird 4. An explicit value wins over the version, and Restrict passes
    // only when one of its folders is the UDF folder, as the second entry of "/x;@RAIZ@/UDF/" is.
    const Caso casos[] = {
        {"Firebird 3 default", "#UdfAccess = None\n", false, false},
        {"Firebird 4 default", "#UdfAccess = None\n", true, true},
        {"explicit None (Debian's Firebird 3)", "UdfAccess = None\n", false, true},
        {"Restrict UDF", "UdfAccess = Restrict UDF\n", true, false},
        {"Restrict with the absolute folder", "UdfAccess = Restrict /x;@RAIZ@/UDF/\n", true, false},
        {"Restrict elsewhere", "UdfAccess = Restrict /usr/local/udf\n", false, true},
        {"Full", "UdfAccess = Full\n", true, false},
        {"no file on Firebird 3", "", false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        tnt::PastaTemporaria raiz;
        QDir().mkpath(raiz.Arquivo(QStringLiteral("UDF")));
        if (!c.conf.isEmpty()) {
            QByteArray conf = c.conf;
            // The temporary root is not known when the table is written, so the marker is replaced
            // here.
            conf.replace("@RAIZ@", raiz.Caminho().toUtf8());
            raiz.Escrever(QStringLiteral("firebird.conf"), conf);
        }
        // The engine plugin's file name is what tells the versions apart: libEngine13 for Firebird
        // 4, libEngine12 for Firebird 3.
        raiz.Escrever(c.firebird4 ? QStringLiteral("plugins/libEngine13.so")
                                  : QStringLiteral("plugins/libEngine12.so"),
                      "x");
        const QString aviso = TnCopiarUDFs::AvisoUdfAccess(
            raiz.Caminho() + QLatin1Char('/'), raiz.Caminho() + QStringLiteral("/UDF/"));
        EXPECT_EQ(!aviso.isEmpty(), c.aviso) << aviso.toStdString();
        if (c.aviso) {
            EXPECT_TRUE(aviso.contains(QStringLiteral("UdfAccess = Restrict UDF")));
        }
    }
}

TEST(AvisoUdfAccess, AConfFileThatCannotBeReadLeavesAWarning) {
    tnt::PastaTemporaria raiz;
    raiz.Escrever(QStringLiteral("plugins/libEngine12.so"), "x");
    tnt::TnCapturaLog log;
    // An unread file gives no warning text to the user, only one line in the log. The root is
    // passed without a final slash here and with one in the table above.
    EXPECT_EQ(
        TnCopiarUDFs::AvisoUdfAccess(raiz.Caminho(), raiz.Caminho() + QStringLiteral("/UDF/")),
        QString());
    const QStringList avisos = log.Linhas(QStringLiteral("fendral.udf"), QtWarningMsg);
    ASSERT_EQ(avisos.size(), 1) << log.Linhas().join('\n').toStdString();
    EXPECT_TRUE(avisos[0].startsWith(QStringLiteral("UdfAccess não foi lido de ") + raiz.Caminho() +
                                     QStringLiteral("/firebird.conf - ")))
        << avisos[0].toStdString();
}

TEST_F(CopiarUDFs, NoteAfterCopyingToAServerThatLoadsNoUdf) {
    Origem(QStringLiteral("a.so"));
    Destino(QStringLiteral("b.so"));
    // The copy itself succeeds; the message comes from the explicit None, which keeps the server
    // from loading what was copied.
    FRaiz.Escrever(QStringLiteral("firebird.conf"), "UdfAccess = None\n");
    TnCopiarUDFs c;
    c.Executar();
    ASSERT_EQ(FMensagens.size(), 1);
    EXPECT_TRUE(FMensagens[0].startsWith(QStringLiteral("As UDFs foram copiadas para ")))
        << FMensagens[0].toStdString();
    // Nothing copied, nothing said.
    TnCopiarUDFs segunda;
    segunda.Executar();
    EXPECT_EQ(FMensagens.size(), 1);
}
