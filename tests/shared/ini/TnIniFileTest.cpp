#include "shared/ini/TnIniFile.h"

#include "fixtures/TestEnv.h"

#include <QSet>

#include <random>

using namespace tn;

namespace {

TnIniFile deTexto(const char* texto) {
    TnIniFile ini;
    ini.fromBytes(QByteArray(texto));
    return ini;
}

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
    const TnIniFile ini = deTexto(kArquivo);
    EXPECT_EQ(ini.toBytes(), QByteArray(kArquivo));
    EXPECT_EQ(ini.secoes(), (QStringList{"nfrmBackup", "Outro Programa", "fb_0"}));
    EXPECT_EQ(ini.chaves(QStringLiteral("NFRMBACKUP")),
              (QStringList{"EditHost", "MemoBackup", "Espacos"}));
    EXPECT_EQ(ini.ler(QStringLiteral("nfrmbackup"), QStringLiteral("espacos")),
              QStringLiteral(" valor com = e ; dentro"));
    EXPECT_EQ(ini.chaves(QStringLiteral("outro programa")), QStringList{QStringLiteral("Chave")});
}

TEST(TnIniFile, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
    TnIniFile ini =
        deTexto("[FB_0]\r\nEditUser=SYSDBA\r\neDITuSER=segundo\r\n[ Espaco ]\r\nx=1\r\n");
    EXPECT_TRUE(ini.temSecao(QStringLiteral("fb_0")));
    EXPECT_TRUE(ini.temChave(QStringLiteral("Fb_0"), QStringLiteral("edituser")));
    EXPECT_FALSE(ini.temChave(QStringLiteral("fb_0"), QStringLiteral("EditSenha")));
    EXPECT_FALSE(ini.temChave(QStringLiteral("fb_1"), QStringLiteral("EditUser")));
    EXPECT_EQ(ini.ler(QStringLiteral("fb_0"), QStringLiteral("EDITUSER")),
              QStringLiteral("SYSDBA"));
    EXPECT_EQ(ini.chaves(QStringLiteral("fb_0")), QStringList{QStringLiteral("EditUser")});
    EXPECT_TRUE(ini.temSecao(QStringLiteral("espaco")));
    EXPECT_EQ(ini.ler(QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("padrao")),
              QStringLiteral("padrao"));

    ini.gravar(QStringLiteral("fb_0"), QStringLiteral("edituser"), QStringLiteral("admin"));
    ini.gravar(QStringLiteral("FB_0"), QStringLiteral("EditSenha"), QStringLiteral("abc"));
    EXPECT_EQ(ini.toBytes(), QByteArray("[FB_0]\r\nEditUser=admin\r\neDITuSER=segundo\r\n"
                                        "EditSenha=abc\r\n[ Espaco ]\r\nx=1\r\n"));
}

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
        ini.gravar(QStringLiteral("s"), QStringLiteral("k"), c.valor);
        EXPECT_EQ(ini.lerBruto(QStringLiteral("s"), QStringLiteral("k")),
                  QString::fromUtf8(c.armazenado));
        EXPECT_EQ(ini.ler(QStringLiteral("s"), QStringLiteral("k")), c.lido);
        TnIniFile relido;
        relido.fromBytes(ini.toBytes());
        EXPECT_EQ(relido.ler(QStringLiteral("s"), QStringLiteral("k")), c.lido) << c.armazenado;
        EXPECT_EQ(relido.chaves(QStringLiteral("s")), QStringList{QStringLiteral("k")});
    }
}

TEST(TnIniFile, NewEntriesAndDeletions) {
    TnIniFile ini = deTexto(kArquivo);
    ini.gravar(QStringLiteral("outro programa"), QStringLiteral("Nova"), QStringLiteral("2"));
    ini.gravar(QStringLiteral("fb_1"), QStringLiteral("EditServidor"), QStringLiteral("b"));
    ini.apagarSecao(QStringLiteral("FB_0"));
    ini.apagarChave(QStringLiteral("nfrmBackup"), QStringLiteral("memobackup"));
    ini.apagarChave(QStringLiteral("nao existe"), QStringLiteral("x"));
    ini.apagarSecao(QStringLiteral("nao existe"));
    EXPECT_FALSE(ini.temSecao(QStringLiteral("fb_0")));
    EXPECT_EQ(ini.secoes(), (QStringList{"nfrmBackup", "Outro Programa", "fb_1"}));
    EXPECT_EQ(ini.toBytes(), QByteArray("; gravado por outro programa\r\n"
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
    ini.gravar(QStringLiteral("fb_0"), QStringLiteral("EditBase"), QStringLiteral("x"));
    EXPECT_EQ(ini.secoes().last(), QStringLiteral("fb_0"));
    EXPECT_EQ(ini.chaves(QStringLiteral("fb_0")), QStringList{QStringLiteral("EditBase")});
    EXPECT_TRUE(ini.toBytes().endsWith("EditServidor=b\r\n\r\n[fb_0]\r\nEditBase=x\r\n"));

    TnIniFile novo;
    novo.gravar(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("1"));
    novo.gravar(QStringLiteral("b"), QStringLiteral("k"), QStringLiteral("2"));
    EXPECT_EQ(novo.toBytes(), QByteArray("[a]\r\nk=1\r\n\r\n[b]\r\nk=2\r\n"));
}

TEST(TnIniFile, RepeatedKeysAndSectionsStayReachable) {
    TnIniFile ini = deTexto("[a]\nk=1\nk=2\n[b]\nx=1\n[A]\nm=3\n");
    EXPECT_EQ(ini.secoes(), (QStringList{"a", "b"}));
    EXPECT_EQ(ini.ler(QStringLiteral("a"), QStringLiteral("m")), QStringLiteral("3"));
    EXPECT_EQ(ini.ler(QStringLiteral("a"), QStringLiteral("k")), QStringLiteral("1"));
    ini.apagarChave(QStringLiteral("a"), QStringLiteral("k"));
    EXPECT_FALSE(ini.temChave(QStringLiteral("a"), QStringLiteral("k")));
    ini.apagarSecao(QStringLiteral("a"));
    EXPECT_EQ(ini.toBytes(), QByteArray("[b]\r\nx=1\r\n"));
}

TEST(TnIniFile, EncodingFollowsTheByteOrderMarkOrTheCodePage) {
    const QString texto = QStringLiteral("[nfrmBackup]\r\nEditHost=Conceição €\r\n");
    struct Caso {
        QByteArray bytes;
        TnIniFile::Codificacao codificacao;
    };
    auto utf16 = [&](bool be) {
        QByteArray b(be ? "\xFE\xFF" : "\xFF\xFE", 2);
        for (const QChar c : texto) {
            const char hi = static_cast<char>(c.unicode() >> 8),
                       lo = static_cast<char>(c.unicode());
            b.append(be ? hi : lo).append(be ? lo : hi);
        }
        return b;
    };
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
        ini.fromBytes(c.bytes);
        EXPECT_EQ(ini.codificacao(), c.codificacao) << c.bytes.toHex().constData();
        EXPECT_EQ(ini.ler(QStringLiteral("nfrmbackup"), QStringLiteral("EditHost")),
                  QStringLiteral("Conceição €"));
        EXPECT_EQ(ini.toBytes(), c.bytes);
        ini.gravar(QStringLiteral("fb_0"), QStringLiteral("EditBase"), QStringLiteral("Açaí"));
        TnIniFile relido;
        relido.fromBytes(ini.toBytes());
        EXPECT_EQ(relido.codificacao(), c.codificacao);
        EXPECT_EQ(relido.ler(QStringLiteral("fb_0"), QStringLiteral("EditBase")),
                  QStringLiteral("Açaí"));
    }
    // A character the old code page lacks moves the file to UTF-8 instead of
    // turning into "?".
    TnIniFile antigo;
    antigo.fromBytes("[s]\r\nk=Jo\xE3o\r\n");
    antigo.gravar(QStringLiteral("s"), QStringLiteral("n"), QStringLiteral("Łódź"));
    TnIniFile relido;
    relido.fromBytes(antigo.toBytes());
    EXPECT_EQ(relido.codificacao(), TnIniFile::Codificacao::Utf8);
    EXPECT_EQ(relido.ler(QStringLiteral("s"), QStringLiteral("k")), QStringLiteral("João"));
    EXPECT_EQ(relido.ler(QStringLiteral("s"), QStringLiteral("n")), QStringLiteral("Łódź"));
}

TEST(TnIniFile, OtherLineEndsAreReadAndWrittenAsCrLf) {
    const TnIniFile ini = deTexto("[a]\nk=1\rj=2\r\n\n[b]\r\nx=3");
    EXPECT_EQ(ini.ler(QStringLiteral("a"), QStringLiteral("j")), QStringLiteral("2"));
    EXPECT_EQ(ini.ler(QStringLiteral("b"), QStringLiteral("x")), QStringLiteral("3"));
    EXPECT_EQ(ini.toBytes(), QByteArray("[a]\r\nk=1\r\nj=2\r\n\r\n[b]\r\nx=3\r\n"));
}

TEST(TnIniFile, HostileInputLoadsAsFarAsItCan) {
    // No sections at all: nothing to read, but nothing lost either.
    TnIniFile semSecao = deTexto("chave=valor\r\nsolta\r\n");
    EXPECT_TRUE(semSecao.secoes().isEmpty());
    semSecao.gravar(QStringLiteral("nfrmBackup"), QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(semSecao.toBytes(),
              QByteArray("chave=valor\r\nsolta\r\n\r\n[nfrmBackup]\r\nk=v\r\n"));

    // NUL bytes inside names and values.
    const QByteArray comNul("[s\0x]\r\nk\0=v\0w\r\n", 15);
    TnIniFile nul;
    nul.fromBytes(comNul);
    EXPECT_EQ(nul.secoes(), QStringList{QString::fromUtf8("s\0x", 3)});
    EXPECT_EQ(nul.ler(QString::fromUtf8("s\0x", 3), QString::fromUtf8("k\0", 2)),
              QString::fromUtf8("v\0w", 3));
    EXPECT_EQ(nul.toBytes(), comNul);

    // One line of 10 MB.
    const QByteArray grande = QByteArray("[s]\r\nk=") + QByteArray(10 * 1024 * 1024, 'x') + "\r\n";
    TnIniFile longa;
    longa.fromBytes(grande);
    EXPECT_EQ(longa.ler(QStringLiteral("s"), QStringLiteral("k")).size(), 10 * 1024 * 1024);
    EXPECT_EQ(longa.toBytes(), grande);

    // Binary garbage, with brackets and separators thrown in: every byte
    // comes back (line ends aside).
    std::mt19937 gerador(7);
    const char especiais[] = "[]=\r\n;#\xEF\xBB\xBF\xFF\xFE";
    int comparadas = 0;
    for (int rodada = 0; rodada < 20; ++rodada) {
        QByteArray lixo(64 * 1024, '\0');
        for (auto& b : lixo) {
            const unsigned r = gerador();
            b = (r & 3) == 0 ? especiais[(r >> 8) % (sizeof especiais - 1)]
                             : static_cast<char>(r >> 16);
        }
        TnIniFile ini;
        ini.fromBytes(lixo);
        const QByteArray saida = ini.toBytes();
        TnIniFile relido;
        relido.fromBytes(saida);
        EXPECT_EQ(relido.secoes(), ini.secoes()) << rodada;
        for (const QString& s : ini.secoes()) {
            EXPECT_EQ(relido.chaves(s), ini.chaves(s));
        }
        // Without a repeated section name (those are merged) every byte of
        // every line comes back; only line ends become CR LF.
        QSet<QString> nomes;
        for (const QString& nome : ini.secoes()) {
            nomes.insert(nome.toLower());
        }
        if (ini.codificacao() == TnIniFile::Codificacao::Windows1252 &&
            nomes.size() == ini.secoes().size()) {
            QByteArray esperado = lixo;
            esperado.replace("\r\n", "\n").replace('\r', '\n');
            if (!esperado.isEmpty() && !esperado.endsWith('\n')) {
                esperado.append('\n');
            }
            EXPECT_EQ(QByteArray(saida).replace("\r\n", "\n"), esperado) << rodada;
            ++comparadas;
        }
    }
    EXPECT_GT(comparadas, 0);
}

TEST(TnIniFile, ThousandsOfSections) {
    TnIniFile ini;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        ini.gravar(QStringLiteral("fb_%1").arg(i), QStringLiteral("EditBase"), QString::number(i));
    }
    TnIniFile relido;
    relido.fromBytes(ini.toBytes());
    ASSERT_EQ(relido.secoes().size(), n);
    for (int i = 0; i < n; i += 2) {
        relido.apagarSecao(QStringLiteral("FB_%1").arg(i));
    }
    ASSERT_EQ(relido.secoes().size(), n / 2);
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(relido.ler(QStringLiteral("fb_%1").arg(i), QStringLiteral("editbase")),
                  i % 2 ? QString::number(i) : QString())
            << i;
    }
    EXPECT_EQ(relido.secoes().first(), QStringLiteral("fb_1"));
    EXPECT_EQ(relido.secoes().last(), QStringLiteral("fb_%1").arg(n - 1));
}

TEST(TnIniFile, LoadAndSaveFiles) {
    tnt::PastaTemporaria pasta;
    const QString caminho = pasta.arquivo(QStringLiteral("tornivo.tnv"));
    TnIniFile ini;
    ini.gravar(QStringLiteral("x"), QStringLiteral("y"),
               QStringLiteral("z")); // replaced by the load
    QString erro;
    ASSERT_TRUE(ini.carregar(caminho, &erro)); // missing: an empty store
    EXPECT_TRUE(ini.secoes().isEmpty());
    ini.gravar(QStringLiteral("nfrmBackup"), QStringLiteral("EditDestino"),
               QStringLiteral("/bk/\r\n/copia/"));
    ASSERT_TRUE(ini.salvar(caminho, &erro)) << erro.toStdString();
    EXPECT_EQ(tnt::lerArquivo(caminho),
              QByteArray("[nfrmBackup]\r\nEditDestino=/bk/{#13#10}/copia/\r\n"));

    TnIniFile relido;
    ASSERT_TRUE(relido.carregar(caminho, &erro));
    EXPECT_EQ(relido.ler(QStringLiteral("NFRMBACKUP"), QStringLiteral("editdestino")),
              QStringLiteral("/bk/\r\n/copia/"));

    const QString pastaComoArquivo = pasta.caminho();
    EXPECT_FALSE(relido.carregar(pastaComoArquivo, &erro));
    EXPECT_TRUE(erro.startsWith(
        QStringLiteral("Não foi possível ler o arquivo \"%1\"").arg(pastaComoArquivo)))
        << erro.toStdString();
    EXPECT_TRUE(relido.secoes().isEmpty());

    const QString semPasta = pasta.arquivo(QStringLiteral("nao/existe.tnv"));
    EXPECT_FALSE(ini.salvar(semPasta, &erro));
    EXPECT_TRUE(erro.contains(semPasta)) << erro.toStdString();
    EXPECT_EQ(tnt::lerArquivo(caminho),
              QByteArray("[nfrmBackup]\r\nEditDestino=/bk/{#13#10}/copia/\r\n"));
}
