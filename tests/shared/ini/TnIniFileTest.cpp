/*
 * Feeds INI text as raw bytes into a TnIniFile, reads and edits it by section and key name, and
 * compares what it writes back with the exact bytes expected. Data goes in through FromBytes or
 * Carregar, is changed by Gravar and the two deletions, and comes out through ToBytes or Salvar.
 * Several cases load the written bytes into a second store, relido, which proves that the output
 * can be read again and not only that the first store remembers its values. Comments, blank lines
 * and lines without an equals sign are returned by none of the reading calls used here, so only
 * the byte comparisons cover them.
 */
#include "shared/ini/TnIniFile.h"

#include "fixtures/TestEnv.h"

#include <QSet>

#include <random>

using namespace tn;

namespace {

// The length is taken from the terminating NUL, so text with NUL bytes inside cannot go through
// here; such a case builds its QByteArray with an explicit length.
TnIniFile DeTexto(const char* texto) {
    TnIniFile ini;
    ini.FromBytes(QByteArray(texto));
    return ini;
}

// Each line ends in CR LF, the last one too, because the store writes CR LF everywhere and closes
// an open last line; with other line ends the byte comparison would fail. The two blank lines
// before [fb_0] show later on where a new key is placed.
const char* const kArquivo = "; gravado por outro programa\r\n"
                             "[nfrmBackup]\r\n"
                             "EditHost=ftp.exemplo.com.br\r\n"
                             "MemoBackup=/dados/{#13#10}/fotos/\r\n"
                             "  Espacos  = valor com = e ; dentro\r\n"
                             "\r\n"
                             "[Outro Programa]\r\n"
                             "# comentario\r\n"
                             "linha sem igual\r\n"
                             "Chave=1\r\n"
                             "\r\n"
                             "\r\n"
                             "[fb_0]\r\n"
                             "EditServidor=srv\r\n";

} // namespace

TEST(TnIniFile, UnchangedFileIsWrittenBackByteForByte) {
    const TnIniFile ini = DeTexto(kArquivo);
    EXPECT_EQ(ini.ToBytes(), QByteArray(kArquivo));
    EXPECT_EQ(ini.Secoes(), (QStringList{"nfrmBackup", "Outro Programa", "fb_0"}));
    // The names come back in file order with the blanks around them removed, although the file
    // holds "  Espacos  " and the lookup uses another case.
    EXPECT_EQ(ini.Chaves(QStringLiteral("NFRMBACKUP")),
              (QStringList{"EditHost", "MemoBackup", "Espacos"}));
    // The line is split at its first equals sign. The name loses its blanks, but the value keeps
    // its leading blank, the second equals sign and the semicolon, which starts no comment here.
    EXPECT_EQ(ini.Ler(QStringLiteral("nfrmbackup"), QStringLiteral("espacos")),
              QStringLiteral(" valor com = e ; dentro"));
    // The comment and the line without an equals sign are kept in the file but are no keys.
    EXPECT_EQ(ini.Chaves(QStringLiteral("outro programa")), QStringList{QStringLiteral("Chave")});
}

TEST(TnIniFile, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
    // EditUser is there twice in different case, and the second section has blanks inside its
    // brackets.
    TnIniFile ini =
        DeTexto("[FB_0]\r\nEditUser=SYSDBA\r\neDITuSER=segundo\r\n[ Espaco ]\r\nx=1\r\n");
    EXPECT_TRUE(ini.TemSecao(QStringLiteral("fb_0")));
    EXPECT_TRUE(ini.TemChave(QStringLiteral("Fb_0"), QStringLiteral("edituser")));
    EXPECT_FALSE(ini.TemChave(QStringLiteral("fb_0"), QStringLiteral("EditSenha")));
    EXPECT_FALSE(ini.TemChave(QStringLiteral("fb_1"), QStringLiteral("EditUser")));
    EXPECT_EQ(ini.Ler(QStringLiteral("fb_0"), QStringLiteral("EDITUSER")),
              QStringLiteral("SYSDBA"));
    // The repeated key is listed once, in the spelling of its first line.
    EXPECT_EQ(ini.Chaves(QStringLiteral("fb_0")), QStringList{QStringLiteral("EditUser")});
    EXPECT_TRUE(ini.TemSecao(QStringLiteral("espaco")));
    EXPECT_EQ(ini.Ler(QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("padrao")),
              QStringLiteral("padrao"));

    // Writing to an existing key changes the value of its first line only: the name stays
    // EditUser, not edituser, and the second line keeps "segundo". A key not yet there goes to the
    // end of its section, before the next header.
    ini.Gravar(QStringLiteral("fb_0"), QStringLiteral("edituser"), QStringLiteral("admin"));
    ini.Gravar(QStringLiteral("FB_0"), QStringLiteral("EditSenha"), QStringLiteral("abc"));
    EXPECT_EQ(ini.ToBytes(), QByteArray("[FB_0]\r\nEditUser=admin\r\neDITuSER=segundo\r\n"
                                        "EditSenha=abc\r\n[ Espaco ]\r\nx=1\r\n"));
}

// A value has to fit on one line, so each line break in it is stored as {#13#10} and read back as
// CR LF. CR LF counts as one break, a lone CR or LF as one each: "a\n\rb" therefore holds two
// breaks and comes back as "a\r\n\r\nb". The original kind of break is not remembered.
TEST(TnIniFile, LineBreaksTravelAsMarker) {
    struct Caso {
        QString valor;
        const char* armazenado;
        QString lido;
    };
    const Caso casos[] = {
        {QString(), "", QString()},
        {QStringLiteral("a\r\nb"), "a{#13#10}b", QStringLiteral("a\r\nb")},
        {QStringLiteral("a\nb\rc"), "a{#13#10}b{#13#10}c", QStringLiteral("a\r\nb\r\nc")},
        {QStringLiteral("fim\r\n"), "fim{#13#10}", QStringLiteral("fim\r\n")},
        {QStringLiteral("\r\n\r\n"), "{#13#10}{#13#10}", QStringLiteral("\r\n\r\n")},
        {QStringLiteral("  espaco, = ; [x]"), "  espaco, = ; [x]",
         QStringLiteral("  espaco, = ; [x]")},
        {QStringLiteral("a\n\rb"), "a{#13#10}{#13#10}b", QStringLiteral("a\r\n\r\nb")},
    };
    for (const auto& c : casos) {
        TnIniFile ini;
        ini.Gravar(QStringLiteral("s"), QStringLiteral("k"), c.valor);
        // lerBruto gives the text as stored, marker included, where Ler turns the marker back into
        // a line break.
        EXPECT_EQ(ini.lerBruto(QStringLiteral("s"), QStringLiteral("k")),
                  QString::fromUtf8(c.armazenado));
        EXPECT_EQ(ini.Ler(QStringLiteral("s"), QStringLiteral("k")), c.lido);
        // Reading the bytes again shows that the value took a single line; a real line break would
        // cut it short and leave its rest as a line of its own.
        TnIniFile relido;
        relido.FromBytes(ini.ToBytes());
        EXPECT_EQ(relido.Ler(QStringLiteral("s"), QStringLiteral("k")), c.lido) << c.armazenado;
        // This holds for the empty value as well: "k=" is still a key.
        EXPECT_EQ(relido.Chaves(QStringLiteral("s")), QStringList{QStringLiteral("k")});
    }
}

TEST(TnIniFile, NewEntriesAndDeletions) {
    TnIniFile ini = DeTexto(kArquivo);
    // The new key goes right after Chave=1, the last line with content, and not after the two
    // blank lines that end the section.
    ini.Gravar(QStringLiteral("outro programa"), QStringLiteral("Nova"), QStringLiteral("2"));
    // Added while fb_0 is still the last section. The blank line that separates the two goes away
    // with fb_0, so just the two blank lines of Outro Programa stand before [fb_1] in the result.
    ini.Gravar(QStringLiteral("fb_1"), QStringLiteral("EditServidor"), QStringLiteral("b"));
    ini.ApagarSecao(QStringLiteral("FB_0"));
    ini.ApagarChave(QStringLiteral("nfrmBackup"), QStringLiteral("memobackup"));
    // Deleting a key or section that does not exist changes nothing and raises no error.
    ini.ApagarChave(QStringLiteral("nao existe"), QStringLiteral("x"));
    ini.ApagarSecao(QStringLiteral("nao existe"));
    EXPECT_FALSE(ini.TemSecao(QStringLiteral("fb_0")));
    EXPECT_EQ(ini.Secoes(), (QStringList{"nfrmBackup", "Outro Programa", "fb_1"}));
    EXPECT_EQ(ini.ToBytes(), QByteArray("; gravado por outro programa\r\n"
                                        "[nfrmBackup]\r\n"
                                        "EditHost=ftp.exemplo.com.br\r\n"
                                        "  Espacos  = valor com = e ; dentro\r\n"
                                        "\r\n"
                                        "[Outro Programa]\r\n"
                                        "# comentario\r\n"
                                        "linha sem igual\r\n"
                                        "Chave=1\r\n"
                                        "Nova=2\r\n"
                                        "\r\n"
                                        "\r\n"
                                        "[fb_1]\r\n"
                                        "EditServidor=b\r\n"));
    // An erased section written again comes back at the end, empty of old keys.
    ini.Gravar(QStringLiteral("fb_0"), QStringLiteral("EditBase"), QStringLiteral("x"));
    EXPECT_EQ(ini.Secoes().last(), QStringLiteral("fb_0"));
    EXPECT_EQ(ini.Chaves(QStringLiteral("fb_0")), QStringList{QStringLiteral("EditBase")});
    // A section added to a store that already has lines gets one blank line before its header.
    EXPECT_TRUE(ini.ToBytes().endsWith("EditServidor=b\r\n\r\n[fb_0]\r\nEditBase=x\r\n"));

    // In an empty store the first header starts the output at once; the blank line comes only
    // between sections.
    TnIniFile novo;
    novo.Gravar(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("1"));
    novo.Gravar(QStringLiteral("b"), QStringLiteral("k"), QStringLiteral("2"));
    EXPECT_EQ(novo.ToBytes(), QByteArray("[a]\r\nk=1\r\n\r\n[b]\r\nk=2\r\n"));
}

// Sections whose names differ only in case act as one: keys of [A] are found under "a", and the
// list shows the first spelling. Of a repeated key the first value counts.
TEST(TnIniFile, RepeatedKeysAndSectionsStayReachable) {
    TnIniFile ini = DeTexto("[a]\nk=1\nk=2\n[b]\nx=1\n[A]\nm=3\n");
    EXPECT_EQ(ini.Secoes(), (QStringList{"a", "b"}));
    EXPECT_EQ(ini.Ler(QStringLiteral("a"), QStringLiteral("m")), QStringLiteral("3"));
    EXPECT_EQ(ini.Ler(QStringLiteral("a"), QStringLiteral("k")), QStringLiteral("1"));
    // Both lines of k have to go; if only k=1 were removed, k=2 would show up as the value and
    // TemChave would still be true.
    ini.ApagarChave(QStringLiteral("a"), QStringLiteral("k"));
    EXPECT_FALSE(ini.TemChave(QStringLiteral("a"), QStringLiteral("k")));
    // Takes both blocks, [a] and [A], along with m=3. The section between them stays.
    ini.ApagarSecao(QStringLiteral("a"));
    EXPECT_EQ(ini.ToBytes(), QByteArray("[b]\r\nx=1\r\n"));
}

TEST(TnIniFile, EncodingFollowsTheByteOrderMarkOrTheCodePage) {
    const QString texto = QStringLiteral("[nfrmBackup]\r\nEditHost=Conceição €\r\n");
    struct Caso {
        QByteArray bytes;
        TnIniFile::Codificacao codificacao;
    };
    // Builds the file by hand, mark first and then two bytes for each UTF-16 unit. The euro sign,
    // 20AC, becomes AC 20 in little endian and 20 AC in big endian.
    auto utf16 = [&](bool be) {
        QByteArray b(be ? "\xFE\xFF" : "\xFF\xFE", 2);
        for (const QChar c : texto) {
            const char hi = static_cast<char>(c.unicode() >> 8),
                       lo = static_cast<char>(c.unicode());
            b.append(be ? hi : lo).append(be ? lo : hi);
        }
        return b;
    };
    // The same text in five forms. Without a mark, bytes that are valid UTF-8 are taken as UTF-8.
    // In the last case E7 is followed by E3, which UTF-8 does not allow, so the bytes are read as
    // Windows-1252, where 80 is the euro sign.
    const Caso casos[] = {
        {texto.toUtf8(), TnIniFile::Codificacao::Utf8},
        {QByteArray("\xEF\xBB\xBF") + texto.toUtf8(), TnIniFile::Codificacao::Utf8ComBom},
        {utf16(false), TnIniFile::Codificacao::Utf16LE},
        {utf16(true), TnIniFile::Codificacao::Utf16BE},
        {QByteArray("[nfrmBackup]\r\nEditHost=Concei\xE7\xE3o \x80\r\n"),
         TnIniFile::Codificacao::Windows1252},
    };
    for (const auto& c : casos) {
        TnIniFile ini;
        ini.FromBytes(c.bytes);
        EXPECT_EQ(ini.CodificacaoLida(), c.codificacao) << c.bytes.toHex().constData();
        EXPECT_EQ(ini.Ler(QStringLiteral("nfrmbackup"), QStringLiteral("EditHost")),
                  QStringLiteral("Conceição €"));
        // An unchanged store writes the encoding it has read, byte order mark included.
        EXPECT_EQ(ini.ToBytes(), c.bytes);
        // All the letters of this value exist in Windows-1252, so no form has a reason to change
        // its encoding on writing.
        ini.Gravar(QStringLiteral("fb_0"), QStringLiteral("EditBase"), QStringLiteral("Açaí"));
        TnIniFile relido;
        relido.FromBytes(ini.ToBytes());
        EXPECT_EQ(relido.CodificacaoLida(), c.codificacao);
        EXPECT_EQ(relido.Ler(QStringLiteral("fb_0"), QStringLiteral("EditBase")),
                  QStringLiteral("Açaí"));
    }
    // A character the old code page lacks moves the file to UTF-8 instead of
    // turning into "?".
    TnIniFile antigo;
    // E3 followed by a plain "o" is not valid UTF-8, which makes this a Windows-1252 file. The
    // first and last letters of the value written next are missing from that code page.
    antigo.FromBytes("[s]\r\nk=Jo\xE3o\r\n");
    antigo.Gravar(QStringLiteral("s"), QStringLiteral("n"), QStringLiteral("Łódź"));
    TnIniFile relido;
    relido.FromBytes(antigo.ToBytes());
    EXPECT_EQ(relido.CodificacaoLida(), TnIniFile::Codificacao::Utf8);
    // The old value has to be converted along with the new one: had its single byte E3 been copied
    // as it was, the file would not be valid UTF-8.
    EXPECT_EQ(relido.Ler(QStringLiteral("s"), QStringLiteral("k")), QStringLiteral("João"));
    EXPECT_EQ(relido.Ler(QStringLiteral("s"), QStringLiteral("n")), QStringLiteral("Łódź"));
}

TEST(TnIniFile, OtherLineEndsAreReadAndWrittenAsCrLf) {
    // Mixes LF, a lone CR and CR LF, with a blank line between the sections and no line end after
    // x=3. Each of them ends exactly one line, the blank line is kept, and the last line gets a CR
    // LF.
    const TnIniFile ini = DeTexto("[a]\nk=1\rj=2\r\n\n[b]\r\nx=3");
    EXPECT_EQ(ini.Ler(QStringLiteral("a"), QStringLiteral("j")), QStringLiteral("2"));
    EXPECT_EQ(ini.Ler(QStringLiteral("b"), QStringLiteral("x")), QStringLiteral("3"));
    EXPECT_EQ(ini.ToBytes(), QByteArray("[a]\r\nk=1\r\nj=2\r\n\r\n[b]\r\nx=3\r\n"));
}

TEST(TnIniFile, HostileInputLoadsAsFarAsItCan) {
    // No sections at all: nothing to read, but nothing lost either.
    TnIniFile semSecao = DeTexto("chave=valor\r\nsolta\r\n");
    EXPECT_TRUE(semSecao.Secoes().isEmpty());
    // Lines before the first header belong to no section and stay at the top; the new section
    // follows them after a blank line.
    semSecao.Gravar(QStringLiteral("nfrmBackup"), QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(semSecao.ToBytes(),
              QByteArray("chave=valor\r\nsolta\r\n\r\n[nfrmBackup]\r\nk=v\r\n"));

    // NUL bytes inside names and values.
    const QByteArray comNul("[s\0x]\r\nk\0=v\0w\r\n", 15);
    TnIniFile nul;
    nul.FromBytes(comNul);
    // Literals with a NUL inside need their length given, here 3 for s, NUL and x; otherwise the
    // string would end at the NUL and another name would be looked up.
    EXPECT_EQ(nul.Secoes(), QStringList{QString::fromUtf8("s\0x", 3)});
    EXPECT_EQ(nul.Ler(QString::fromUtf8("s\0x", 3), QString::fromUtf8("k\0", 2)),
              QString::fromUtf8("v\0w", 3));
    EXPECT_EQ(nul.ToBytes(), comNul);

    // One line of 10 MB.
    const QByteArray grande = QByteArray("[s]\r\nk=") + QByteArray(10 * 1024 * 1024, 'x') + "\r\n";
    TnIniFile longa;
    longa.FromBytes(grande);
    EXPECT_EQ(longa.Ler(QStringLiteral("s"), QStringLiteral("k")).size(), 10 * 1024 * 1024);
    EXPECT_EQ(longa.ToBytes(), grande);

    // Binary garbage, with brackets and separators thrown in: every byte
    // comes back (line ends aside).
    std::mt19937 gerador(7);
    // Twelve bytes that mean something to the parser: brackets, separators, line ends, comment
    // signs and the bytes of the byte order marks. The terminating NUL is left out below by taking
    // one off sizeof.
    const char especiais[] = "[]=\r\n;#\xEF\xBB\xBF\xFF\xFE";
    int comparadas = 0;
    for (int rodada = 0; rodada < 20; ++rodada) {
        QByteArray lixo(64 * 1024, '\0');
        for (auto& b : lixo) {
            // One draw serves both choices through different bits: the two lowest pick a special
            // byte about one time in four, bits from 8 up choose which one, and bits from 16 up
            // give the plain random byte. The fixed seed makes every run the same.
            const unsigned r = gerador();
            b = (r & 3) == 0 ? especiais[(r >> 8) % (sizeof especiais - 1)]
                             : static_cast<char>(r >> 16);
        }
        TnIniFile ini;
        ini.FromBytes(lixo);
        const QByteArray saida = ini.ToBytes();
        TnIniFile relido;
        relido.FromBytes(saida);
        // Names made of garbage must also survive a second reading, so nothing written may be
        // taken for a different header or key.
        EXPECT_EQ(relido.Secoes(), ini.Secoes()) << rodada;
        for (const QString& s : ini.Secoes()) {
            EXPECT_EQ(relido.Chaves(s), ini.Chaves(s));
        }
        // Without a repeated section name (those are merged) every byte of
        // every line comes back; only line ends become CR LF.
        QSet<QString> nomes;
        for (const QString& nome : ini.Secoes()) {
            nomes.insert(nome.toLower());
        }
        // Only in a single-byte code page can line ends be replaced on the raw bytes; in UTF-16
        // the bytes 0D and 0A may be halves of other characters.
        if (ini.CodificacaoLida() == TnIniFile::Codificacao::Windows1252 &&
            nomes.size() == ini.Secoes().size()) {
            QByteArray esperado = lixo;
            // CR LF has to be replaced before the lone CR; the other way round each CR LF would
            // become two line ends.
            esperado.replace("\r\n", "\n").replace('\r', '\n');
            if (!esperado.isEmpty() && !esperado.endsWith('\n')) {
                esperado.append('\n');
            }
            EXPECT_EQ(QByteArray(saida).replace("\r\n", "\n"), esperado) << rodada;
            ++comparadas;
        }
    }
    // The comparison above is conditional, so this makes sure that at least one round really
    // reached it.
    EXPECT_GT(comparadas, 0);
}

TEST(TnIniFile, ThousandsOfSections) {
    TnIniFile ini;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        // Each call adds a new section. Searching all earlier ones every time would take about 200
        // million comparisons for 20000 sections; no time limit is checked, so that would show
        // only as a slow run.
        ini.Gravar(QStringLiteral("fb_%1").arg(i), QStringLiteral("EditBase"), QString::number(i));
    }
    TnIniFile relido;
    relido.FromBytes(ini.ToBytes());
    ASSERT_EQ(relido.Secoes().size(), n);
    // Deletes the even half under upper-case names, leaving 10000 sections.
    for (int i = 0; i < n; i += 2) {
        relido.ApagarSecao(QStringLiteral("FB_%1").arg(i));
    }
    ASSERT_EQ(relido.Secoes().size(), n / 2);
    // Every remaining section must still give its own number after so many deletions: fb_7 gives
    // "7", while the deleted fb_8 gives an empty string.
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(relido.Ler(QStringLiteral("fb_%1").arg(i), QStringLiteral("editbase")),
                  i % 2 ? QString::number(i) : QString())
            << i;
    }
    EXPECT_EQ(relido.Secoes().first(), QStringLiteral("fb_1"));
    EXPECT_EQ(relido.Secoes().last(), QStringLiteral("fb_%1").arg(n - 1));
}

TEST(TnIniFile, LoadAndSaveFiles) {
    tnt::PastaTemporaria pasta;
    const QString caminho = pasta.Arquivo(QStringLiteral("tornivo.tnv"));
    TnIniFile ini;
    ini.Gravar(QStringLiteral("x"), QStringLiteral("y"),
               QStringLiteral("z")); // replaced by the load
    QString erro;
    // A file that does not exist counts as a successful load, and the entry written before is
    // gone: loading replaces the contents and does not merge.
    ASSERT_TRUE(ini.Carregar(caminho, &erro)); // missing: an empty store
    EXPECT_TRUE(ini.Secoes().isEmpty());
    ini.Gravar(QStringLiteral("nfrmBackup"), QStringLiteral("EditDestino"),
               QStringLiteral("/bk/\r\n/copia/"));
    ASSERT_TRUE(ini.Salvar(caminho, &erro)) << erro.toStdString();
    EXPECT_EQ(tnt::LerArquivo(caminho),
              QByteArray("[nfrmBackup]\r\nEditDestino=/bk/{#13#10}/copia/\r\n"));

    TnIniFile relido;
    ASSERT_TRUE(relido.Carregar(caminho, &erro));
    EXPECT_EQ(relido.Ler(QStringLiteral("NFRMBACKUP"), QStringLiteral("editdestino")),
              QStringLiteral("/bk/\r\n/copia/"));

    // A folder can never be read as a file, so this load fails whatever the user's rights are.
    const QString pastaComoArquivo = pasta.Caminho();
    EXPECT_FALSE(relido.Carregar(pastaComoArquivo, &erro));
    EXPECT_TRUE(erro.startsWith(
        QStringLiteral("Não foi possível ler o arquivo \"%1\"").arg(pastaComoArquivo)))
        << erro.toStdString();
    // A failed load leaves the store empty; the entries read just before are not kept.
    EXPECT_TRUE(relido.Secoes().isEmpty());

    // The folder "nao" does not exist, and Salvar reports this with the path instead of creating
    // it.
    const QString semPasta = pasta.Arquivo(QStringLiteral("nao/existe.tnv"));
    EXPECT_FALSE(ini.Salvar(semPasta, &erro));
    EXPECT_TRUE(erro.contains(semPasta)) << erro.toStdString();
    EXPECT_EQ(tnt::LerArquivo(caminho),
              QByteArray("[nfrmBackup]\r\nEditDestino=/bk/{#13#10}/copia/\r\n"));
}
