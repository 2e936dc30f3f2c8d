/*
 * Checks reading and changing firebird.conf without disturbing what the user wrote in it. Reading
 * a key yields its value and the index of its line; writing uses that index to replace the line,
 * or appends one when the key was absent. Saving joins these steps: it makes a dated copy first,
 * then rereads the file and sets the four tuned keys. The tests work on files in temporary folders
 * and compare contents byte by byte.
 */
#include "fendral/core/conf/TnArquivoConf.h"

#include "fendral/core/conf/TnConfAtual.h"
#include "fixtures/TestEnv.h"
#include "shared/firebird/InstalacaoFirebird.h"
#include "shared/programa/TnErro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tn;
using namespace tn::fendral;

namespace {

const QString Cache = QStringLiteral("DefaultDbCachePages");

// valor and indice have to be read together. An absent key gives the default with indice -1, while
// a key whose value is no number gives valor -1 with the index of its real line, so that a save
// replaces that line.
struct CasoLeitura {
    const char* nome;
    QByteArray conteudo;
    qint64 valor;
    qint64 indice;
    const char* texto;
};

// The four values a save writes. None of them equals a default, so a key that was not written
// shows up in the comparisons.
TnValoresConf Valores() {
    TnValoresConf v;
    v.DefaultDbCachePages = 29127;
    v.SortMemBlockSize = 1048576;
    v.SortMemUpperLimit = 1908874354;
    v.LockMemSize = 3145728;
    return v;
}

// A fixed moment down to the millisecond makes the name of the dated copy predictable.
const QDateTime Quando(QDate(2021, 12, 31), QTime(23, 59, 59, 123));

} // namespace

TEST(LerValorConf, TableOfLines) {
    // The search stops at the first uncommented line with the key, even if that line has no "="
    // and a later one does. In the 2K row the value equals the default, so only indice 0 proves
    // that the line was read. The byte-order mark is a separate literal because a hex escape
    // swallows every hex digit after it, and "Def" would be three more.
    const CasoLeitura casos[] = {
        {"absent key gives the default", "LockMemSize = 5\n", 2048, -1,
         "DefaultDbCachePages = 2048"},
        {"only commented", "#DefaultDbCachePages = 4096\n  # DefaultDbCachePages = 1\n", 2048, -1,
         "DefaultDbCachePages = 2048"},
        {"not a number", "a = 1\nDefaultDbCachePages=abc\n", -1, 1, "DefaultDbCachePages = -1"},
        {"indented and lower case", "x\n\t  defaultdbcachepages = 1024  \n", 1024, 1,
         "DefaultDbCachePages = 1024"},
        {"first line wins", "DefaultDbCachePages = 10\nDefaultDbCachePages = 20\n", 10, 0,
         "DefaultDbCachePages = 10"},
        {"line without = counts as absent", "DefaultDbCachePages\nDefaultDbCachePages = 5\n", 2048,
         -1, "DefaultDbCachePages = 2048"},
        {"a longer key is another key", "DefaultDbCachePagesOld = 7\n", 2048, -1,
         "DefaultDbCachePages = 2048"},
        {"end-of-line comment", "DefaultDbCachePages = 4096   # end\n", 4096, 0,
         "DefaultDbCachePages = 4096"},
        {"Firebird's multipliers", "DefaultDbCachePages = 2K\n", 2048, 0,
         "DefaultDbCachePages = 2048"},
        {"after a UTF-8 byte-order mark",
         "\xEF\xBB\xBF"
         "DefaultDbCachePages = 300\r\n",
         300, 0, "DefaultDbCachePages = 300"},
        {"no final line end", "a\r\nDefaultDbCachePages = 9", 9, 1, "DefaultDbCachePages = 9"},
    };
    for (const CasoLeitura& c : casos) {
        SCOPED_TRACE(c.nome);
        const TnValorConf v =
            TnArquivoConf::DeBytes(c.conteudo).LerValorConf(Cache, QStringLiteral("2048"));
        EXPECT_EQ(v.valor, c.valor);
        EXPECT_EQ(v.indice, c.indice);
        // The text is rebuilt from the key as the program spells it and the parsed number, not
        // copied from the file.
        EXPECT_EQ(v.texto, QString::fromUtf8(c.texto));
    }
}

TEST(NumeroConf, FirebirdNumberSyntax) {
    // Suffixes are powers of 1024 in either case: 64 × 1048576 = 67108864.
    EXPECT_EQ(NumeroConf(QStringLiteral(" 64M ")), 67108864);
    EXPECT_EQ(NumeroConf(QStringLiteral("1g")), 1073741824);
    EXPECT_EQ(NumeroConf(QStringLiteral("-1")), -1);
    EXPECT_FALSE(NumeroConf(QStringLiteral("abc")).has_value());
    EXPECT_FALSE(NumeroConf(QStringLiteral("M")).has_value());
    EXPECT_FALSE(NumeroConf(QStringLiteral("1.5M")).has_value());
    // Twenty nines exceed the 64-bit limit of about 9.2 × 10^18; the result is no number rather
    // than a wrapped one.
    EXPECT_FALSE(NumeroConf(QStringLiteral("99999999999999999999")).has_value());
}

TEST(GravarValorConf, ReplacesOrAppendsKeepingEveryOtherByte) {
    struct Caso {
        const char* nome;
        QByteArray antes;
        QByteArray depois;
    };
    // A new line takes the line end already used in the file, CR LF or LF. The row with \xE7\xE3
    // is not valid UTF-8, so decoding and encoding the whole file again would damage it.
    const Caso casos[] = {
        {"replace keeps the line end", "a\r\nDefaultDbCachePages=abc\r\nb\r\n",
         "a\r\nDefaultDbCachePages = 77\r\nb\r\n"},
        {"append follows CR LF", "a\r\nb\r\n", "a\r\nb\r\nDefaultDbCachePages = 77\r\n"},
        {"append follows LF", "a\nb\n", "a\nb\nDefaultDbCachePages = 77\n"},
        {"a last line without end gets one", "a\nb", "a\nb\nDefaultDbCachePages = 77\n"},
        {"ANSI and UTF-8 bytes untouched", "# configura\xE7\xE3o\n# \xC3\xA7\n",
         "# configura\xE7\xE3o\n# \xC3\xA7\nDefaultDbCachePages = 77\n"},
        {"byte-order mark kept", "\xEF\xBB\xBF#x\r\n",
         "\xEF\xBB\xBF#x\r\nDefaultDbCachePages = 77\r\n"},
        {"commented key is left and the key appended", "#DefaultDbCachePages = 1\n",
         "#DefaultDbCachePages = 1\nDefaultDbCachePages = 77\n"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TnArquivoConf a = TnArquivoConf::DeBytes(c.antes);
        // The index comes from the same content that is about to change; -1 asks for an appended
        // line.
        a.GravarValorConf(Cache, a.LerValorConf(Cache, QStringLiteral("2048")).indice, 77);
        EXPECT_EQ(a.Bytes(), c.depois);
    }
}

TEST(GravarValorConf, Utf16FileStaysUtf16) {
    const QString texto = QStringLiteral("# ç\r\nDefaultDbCachePages = 5\r\n");
    // FF FE marks little-endian UTF-16. Each unit is appended low byte first, so "ç" becomes E7
    // 00. The units go in one at a time because a literal would be cut at the first zero byte.
    QByteArray bytes("\xFF\xFE");
    for (QChar ch : texto) {
        bytes.append(char(ch.unicode() & 0xFF));
        bytes.append(char(ch.unicode() >> 8));
    }
    TnArquivoConf a = TnArquivoConf::DeBytes(bytes);
    const TnValorConf v = a.LerValorConf(Cache, QStringLiteral("2048"));
    EXPECT_EQ(v.valor, 5);
    a.GravarValorConf(Cache, v.indice, 6);
    QByteArray esperado("\xFF\xFE");
    for (QChar ch : QStringLiteral("# ç\r\nDefaultDbCachePages = 6\r\n")) {
        esperado.append(char(ch.unicode() & 0xFF));
        esperado.append(char(ch.unicode() >> 8));
    }
    EXPECT_EQ(a.Bytes(), esperado);
}

TEST(LerConfAtual, DefaultsDependOnServerKind) {
    tnt::PastaTemporaria pasta;
    const QString conf = pasta.Escrever(QStringLiteral("firebird.conf"),
                                        "TempCacheLimit = 64M\nRemoteServicePort = 3051\n");
    const TnConfAtual super = LerConfAtual(conf, false);
    ASSERT_TRUE(super.existe);
    // The lines come in a fixed order, not that of the file, where TempCacheLimit stands first.
    // 64M is shown as 67108864, and the port is read but has no line here.
    EXPECT_EQ(super.linhas, QStringList({"DefaultDbCachePages = 2048", "TempBlockSize = 1048576",
                                         "TempCacheLimit = 67108864", "LockMemSize = 1048576"}));
    EXPECT_EQ(super.SortMemUpperLimit.indice, 0);
    EXPECT_EQ(super.RemoteServicePort.valor, 3051);
    // Only the default differs by server kind: 2048 pages for one cache shared by all, 75 where
    // each connection has its own.
    EXPECT_EQ(LerConfAtual(conf, true).linhas.first(), QStringLiteral("DefaultDbCachePages = 75"));
    EXPECT_EQ(LerConfAtual(conf, true).DefaultDbCachePages.valor, 75);

    const TnConfAtual nenhum = LerConfAtual(pasta.Arquivo(QStringLiteral("nada.conf")), false);
    EXPECT_FALSE(nenhum.existe);
    EXPECT_TRUE(nenhum.linhas.isEmpty());
    EXPECT_FALSE(LerConfAtual(pasta.Caminho(), false).existe) << "a folder is not the file";
}

TEST(ServidorClassic, FromServerMode) {
    struct Caso {
        QByteArray conteudo;
        bool classic;
    };
    // SuperClassic must not match merely because it ends in "Classic"; it counts as false here, as
    // does a file that does not set the mode.
    const Caso casos[] = {
        {"ServerMode = Classic\n", true},
        {"servermode=classic # one process per connection\n", true},
        {"ServerMode = MultiProcess\n", true},
        {"ServerMode = Super\n", false},
        {"ServerMode = SuperClassic\n", false},
        {"#ServerMode = Classic\n", false},
        {"", false},
    };
    tnt::PastaTemporaria pasta;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.conteudo.constData());
        const QString conf = pasta.Escrever(QStringLiteral("firebird.conf"), c.conteudo);
        // Comparing optionals keeps "not Classic" apart from "no file to ask", which is the empty
        // result checked after the loop.
        EXPECT_EQ(ServidorClassic(conf), std::optional<bool>(c.classic));
    }
    EXPECT_FALSE(ServidorClassic(pasta.Arquivo(QStringLiteral("outro.conf"))).has_value());
}

TEST(NomeCopiaDatada, StampBeforeTheExtension) {
    // The stamp is year, month, day, hour, minute, second and milliseconds without separators: 21
    // 12 31 23 59 59 123.
    EXPECT_EQ(NomeCopiaDatada(QStringLiteral("/etc/firebird/3.0/firebird.conf"), Quando),
              QStringLiteral("/etc/firebird/3.0/firebirdbk211231235959123.conf"));
    // The dot belongs to the folder; only the file name is searched for an extension.
    EXPECT_EQ(NomeCopiaDatada(QStringLiteral("/x.y/conf"), Quando),
              QStringLiteral("/x.y/confbk211231235959123"));
    EXPECT_EQ(NomeCopiaDatada(QStringLiteral("a.b.conf"), Quando),
              QStringLiteral("a.bbk211231235959123.conf"));
    // Each part is padded with zeros, so 3:04:05.006 gives 030405006 and stamps keep the same
    // length.
    EXPECT_EQ(
        NomeCopiaDatada(QStringLiteral("f.conf"), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6))),
        QStringLiteral("fbk240102030405006.conf"));
}

TEST(SalvarConfiguracoes, DatedCopyThenOnlyTheFourKeysChange) {
    tnt::PastaTemporaria pasta;
    const QByteArray original = "# Firebird\r\nDefaultDbCachePages=abc\r\n#TempBlockSize = 1M\r\n"
                                "RemoteServicePort = 3050\r\nLockMemSize = 1M # pequeno\r\n";
    const QString conf = pasta.Escrever(QStringLiteral("firebird.conf"), original);
    const QString copia = SalvarConfiguracoes(conf, Valores(), Quando);
    EXPECT_EQ(copia, pasta.Arquivo(QStringLiteral("firebirdbk211231235959123.conf")));
    EXPECT_EQ(tnt::LerArquivo(copia), original);
    // Keys already present are replaced where they stand, and the rest of such a line goes too,
    // here "# pequeno". The commented TempBlockSize does not count as present, so that key is
    // appended along with TempCacheLimit.
    EXPECT_EQ(tnt::LerArquivo(conf),
              QByteArray("# Firebird\r\nDefaultDbCachePages = 29127\r\n#TempBlockSize = 1M\r\n"
                         "RemoteServicePort = 3050\r\nLockMemSize = 3145728\r\n"
                         "TempBlockSize = 1048576\r\nTempCacheLimit = 1908874354\r\n"));
    const TnConfAtual depois = LerConfAtual(conf, false);
    EXPECT_EQ(depois.linhas, QStringList({"DefaultDbCachePages = 29127", "TempBlockSize = 1048576",
                                          "TempCacheLimit = 1908874354", "LockMemSize = 3145728"}));
}

TEST(SalvarConfiguracoes, RefusesWhenTheCopyCannotBeMade) {
    tnt::PastaTemporaria pasta;
    const QByteArray original = "DefaultDbCachePages = 1\n";
    const QString conf = pasta.Escrever(QStringLiteral("firebird.conf"), original);
    const QByteArray antiga = "copia anterior\n";
    // A file already bears the name the copy would get. Overwriting it would destroy an earlier
    // backup, so the save has to give up before it touches either file.
    pasta.Escrever(QStringLiteral("firebirdbk211231235959123.conf"), antiga);
    try {
        SalvarConfiguracoes(conf, Valores(), Quando);
        FAIL() << "saved over an existing dated copy";
    } catch (const TnErro& e) {
        EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Erro 17 - "))) << e.what();
    }
    EXPECT_EQ(tnt::LerArquivo(conf), original);
    EXPECT_EQ(tnt::LerArquivo(pasta.Arquivo(QStringLiteral("firebirdbk211231235959123.conf"))),
              antiga);

    const QString ausente = pasta.Arquivo(QStringLiteral("sub/firebird.conf"));
    EXPECT_THROW(SalvarConfiguracoes(ausente, Valores(), Quando), TnErro);
    // A failed save must not leave behind a folder that was not there before.
    EXPECT_FALSE(QFileInfo::exists(pasta.Arquivo(QStringLiteral("sub"))));
}

TEST(SalvarConfiguracoes, FileEditedSinceItWasShownIsWrittenAtTheRightLines) {
    tnt::PastaTemporaria pasta;
    const QString conf =
        pasta.Escrever(QStringLiteral("firebird.conf"), "DefaultDbCachePages = 1\nx = 1\n");
    const TnConfAtual lida = LerConfAtual(conf, false);
    ASSERT_EQ(lida.DefaultDbCachePages.indice, 0);
    // Someone adds lines above the key between the reading and the save.
    pasta.Escrever(QStringLiteral("firebird.conf"),
                   "# novo\n# outro\nDefaultDbCachePages = 1\nx = 1\n");
    // The save takes no index from the earlier reading. Index 0 now holds "# novo", and writing
    // there would overwrite the comment and leave the old key in place; the key has moved to index
    // 2.
    SalvarConfiguracoes(conf, Valores(), Quando);
    EXPECT_EQ(
        tnt::LerArquivo(conf),
        QByteArray("# novo\n# outro\nDefaultDbCachePages = 29127\nx = 1\nTempBlockSize = 1048576\n"
                   "TempCacheLimit = 1908874354\nLockMemSize = 3145728\n"));
}

TEST(SalvarConfiguracoes, LinkStaysALinkAndTheCopyLiesBesideItsTarget) {
    tnt::PastaTemporaria pasta;
    const QString real = pasta.Escrever(QStringLiteral("etc/firebird.conf"), "LockMemSize = 1\n");
    QDir().mkpath(pasta.Arquivo(QStringLiteral("raiz")));
    const QString link = pasta.Arquivo(QStringLiteral("raiz/firebird.conf"));
    // The link's target is relative to the folder raiz, not to the working directory, so it has to
    // be resolved from where the link lies.
    ASSERT_TRUE(QFile::link(QStringLiteral("../etc/firebird.conf"), link));
    const QString copia = SalvarConfiguracoes(link, Valores(), Quando);
    // Replacing the file at the link's own path would leave a regular file there and the real
    // configuration unchanged.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(copia).absolutePath(), QFileInfo(real).absolutePath());
    EXPECT_EQ(tnt::LerArquivo(copia), QByteArray("LockMemSize = 1\n"));
    EXPECT_TRUE(tnt::LerArquivo(real).startsWith("LockMemSize = 3145728\n"));
}

TEST(SalvarConfiguracoes, InstalledFirebirdConfGetsTheKeysAppended) {
    // The machine's own firebird.conf has every tuned key commented out.
    const QString sistema = DiretorioFirebird() + QStringLiteral("firebird.conf");
    TN_REQUIRE(QFileInfo::exists(sistema), "an installed Firebird (firebird3.0-server) is needed");
    tnt::PastaTemporaria pasta;
    // The installed file is only read; the save works on a duplicate in the temporary folder.
    const QByteArray original = tnt::LerArquivo(sistema);
    const QString conf = pasta.Escrever(QStringLiteral("firebird.conf"), original);
    const TnConfAtual antes = LerConfAtual(conf, false);
    // An index of -1 confirms that the key is only commented out, which is what makes the save
    // append it.
    EXPECT_EQ(antes.DefaultDbCachePages.indice, -1);
    EXPECT_EQ(antes.LockMemSize.indice, -1);
    EXPECT_EQ(antes.RemoteServicePort.valor, 3050);
    SalvarConfiguracoes(conf, Valores(), Quando);
    const QByteArray depois = tnt::LerArquivo(conf);
    // The old content must survive as an exact prefix; only then does mid cut out precisely what
    // was appended.
    ASSERT_TRUE(depois.startsWith(original));
    EXPECT_EQ(depois.mid(original.size()),
              QByteArray("DefaultDbCachePages = 29127\nTempBlockSize = 1048576\n"
                         "TempCacheLimit = 1908874354\nLockMemSize = 3145728\n"));
}

TEST(ArquivoConfDaRaiz, AcceptsTheCaseThatExists) {
    tnt::PastaTemporaria raiz;
    const QString r = raiz.Caminho() + QLatin1Char('/');
    // With neither spelling on disk the lower-case name is returned, so the caller still gets a
    // path to show or test. The second check relies on a file system that tells case apart.
    EXPECT_EQ(ArquivoConfDaRaiz(r), r + QStringLiteral("firebird.conf"));
    raiz.Escrever(QStringLiteral("Firebird.conf"), "x");
    EXPECT_EQ(ArquivoConfDaRaiz(r), r + QStringLiteral("Firebird.conf"));
}
