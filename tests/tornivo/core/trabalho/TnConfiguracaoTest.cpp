/*
 * Saves and loads backup jobs through GravarConfiguracao and CarregarConfiguracao and checks both
 * the job that comes back and the text left on disk. Cases work in a temporary folder and load
 * onto an object that starts from TnTrabalho::Padrao(), because the loader fills in an existing
 * job and the starting values show through where a file says nothing. Where the stored form
 * matters, the bytes are parsed again with TnIniFile, so a mistake made alike in saving and
 * loading cannot hide. The cases also pin how older inputs are taken in: Windows-1252 files, the
 * one-line database format, damaged files and paths that cannot be read.
 */
#include "tornivo/core/trabalho/TnConfiguracao.h"

#include "fixtures/TestEnv.h"
#include "fixtures/UsuarioTeste.h"
#include "shared/ini/Cripto.h"
#include "shared/ini/TnIniFile.h"
#include "shared/programa/TnErro.h"
#include "shared/texto/CodePage.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tn;
using namespace tn::tornivo;

namespace {

// A job where every field differs from its default, multi-line texts end in
// a line break, and texts hold characters outside ASCII.
TnTrabalho TrabalhoCompleto() {
    TnTrabalho t;
    t.MemoLinhaComando = QStringLiteral("/opt/x/antes.sh\n/opt/x/depois.sh arg\n");
    // Unlike the memo above, this text has no line break at its end, so a round trip that adds or
    // drops a final break fails on one of the two.
    t.MemoBackup = QStringLiteral("/dados/\n/fotos/*.jpg\n_fotos;imagens\n/docs/ação/");
    t.MemoExclusao = QStringLiteral("*.tmp\n*.dcu");
    t.EditDestino = QStringLiteral("/bk/\n/mnt/copia/\n");
    t.EditMascara = QStringLiteral("YYYY-MM-DD_HHNN");
    t.CheckBoxDelLocal = true;
    // Holds the characters that have a meaning in an INI file, plus an accented letter, so the
    // encoding applied before encryption counts too.
    t.EditSenhaZip = QStringLiteral("zíp=senha;[x]");
    t.CheckBoxHibernar = true;
    t.CheckBoxUsar7Zip = true;
    t.PageControl1 = 0;
    t.CheckBoxCopiarServidor = true;
    t.EditSenhaServidor = QStringLiteral("ftp senha");
    t.EditUsuario = QStringLiteral("joão");
    t.EditHost = QStringLiteral("127.0.0.1");
    t.EditDiretorio = QStringLiteral("/backups");
    t.CheckBoxModoPassivo = true;
    t.CheckBoxFtpTls = true;
    t.CheckBoxCopiarSftp = true;
    t.EditSftpHost = QStringLiteral("sftp.exemplo.com.br");
    t.EditSftpPorta = QStringLiteral("2222");
    t.EditSftpDiretorio = QStringLiteral("/srv/backup");
    t.EditSftpUsuario = QStringLiteral("copias");
    t.EditSftpSenha = QStringLiteral("sftp-senha");
    t.EditSftpChave = QStringLiteral("/root/.ssh/id_ed25519");
    t.EditSftpSenhaChave = QStringLiteral("frase da chave");
    t.CheckBoxEnviarEmail = true;
    t.EditEmailSenha = QStringLiteral("smtp#1");
    t.EditEmailUsuario = QStringLiteral("bk@exemplo.com.br");
    t.EditEmailHost = QStringLiteral("smtp.exemplo.com.br");
    t.EditEmails = QStringLiteral("a@x.com;b@y.com");
    t.EditDivdirAnexo = QStringLiteral("1048576");
    t.CheckBoxEmailTls = true;
    t.CheckBoxRestore = true;
    t.CheckBoxCopiarS3 = true;
    t.EditS3Endpoint = QStringLiteral("https://s3.exemplo.com.br:9000");
    t.EditS3Regiao = QStringLiteral("sa-east-1");
    t.EditS3Bucket = QStringLiteral("backups-lojas");
    t.EditS3Prefixo = QStringLiteral("loja1/diario");
    t.EditS3Chave = QStringLiteral("AKIAEXEMPLO");
    t.EditS3Segredo = QStringLiteral("s3/segredo+chave=");
    t.CheckBoxS3EstiloCaminho = true;
    TnDadosBase b1{QStringLiteral("srv1"), QStringLiteral("3051"), QStringLiteral("/db/um.fdb"),
                   QStringLiteral("SYSDBA"), QStringLiteral("sênha1")};
    // The empty strings must come back empty. A row's defaults are not empty (the server's is
    // "Servidor"), so a loader that took an empty value for an absent key would fail here.
    TnDadosBase b2{QString(), QString(), QStringLiteral("apelido"), QString(), QString()};
    TnDadosBase b3{QStringLiteral("srv3"), QStringLiteral("3050"), QStringLiteral("/db/tres.fdb"),
                   QStringLiteral("outro"), QStringLiteral("***")};
    // The order matters: the rows become fb_0, fb_1 and fb_2, and later cases pick rows by index.
    t.Bases = {b1, b2, b3};
    return t;
}

// Decodes as UTF-8, so accented text comes out right only from files stored that way. The checks
// on other files look for plain ASCII names.
QString Texto(const QByteArray& b) {
    return QString::fromUtf8(b);
}

} // namespace

TEST(Configuracao, EveryFieldAndRowComesBackAfterSaveAndLoad) {
    tnt::PastaTemporaria pasta;
    const QString arquivo = pasta.Arquivo(QStringLiteral("job.tnv"));
    const TnTrabalho salvo = TrabalhoCompleto();
    GravarConfiguracao(arquivo, salvo);

    // Starts from the defaults, so a field that is not written or not read keeps its default and
    // differs from the saved job.
    TnTrabalho lido = TnTrabalho::Padrao();
    const TnCargaConfiguracao carga = CarregarConfiguracao(arquivo, lido);
    EXPECT_TRUE(carga.TemJanela);
    EXPECT_FALSE(carga.Convertido);
    // Field by field first, so that a failure names the field.
    for (const auto& c : TnTrabalho::Campos()) {
        // Tipo tells which member pointer of the entry to follow. Senha shares the Texto pointer
        // because a password is ordinary text in memory and is encrypted only in the file.
        switch (c.Tipo) {
        case TnTipoCampo::Texto:
        case TnTipoCampo::Senha:
            EXPECT_EQ(lido.*c.Texto, salvo.*c.Texto) << c.Nome;
            break;
        case TnTipoCampo::Marca:
            EXPECT_EQ(lido.*c.Marca, salvo.*c.Marca) << c.Nome;
            break;
        case TnTipoCampo::Pagina:
            EXPECT_EQ(lido.*c.Pagina, salvo.*c.Pagina) << c.Nome;
            break;
        }
    }
    // The field table covers the window section alone, so this comparison is what checks the
    // database rows.
    EXPECT_EQ(lido, salvo);
}

TEST(Configuracao, FileLayoutIsTheSettingsFormat) {
    tnt::PastaTemporaria pasta;
    const QString arquivo = pasta.Arquivo(QStringLiteral("job.tnv"));
    GravarConfiguracao(arquivo, TrabalhoCompleto());
    const QString bruto = Texto(tnt::LerArquivo(arquivo));

    // CR LF everywhere, no bare LF; line breaks of values as the marker.
    EXPECT_EQ(bruto.count(QLatin1String("\r\n")), bruto.count(QLatin1Char('\n')));
    // Each line feed inside a value becomes one marker, the last one included, and the real CR LF
    // then ends the entry. A raw break would split the value over two lines of the file.
    EXPECT_TRUE(bruto.contains(QStringLiteral(
        "MemoLinhaComando=/opt/x/antes.sh{#13#10}/opt/x/depois.sh arg{#13#10}\r\n")));
    EXPECT_TRUE(bruto.contains(QStringLiteral("CheckBoxDelLocal=1\r\n")));
    EXPECT_TRUE(bruto.contains(QStringLiteral("PageControl1=0\r\n")));
    // Passwords never in the clear; the stored text is the shared cipher's.
    EXPECT_FALSE(bruto.contains(QStringLiteral("sênha1")));
    EXPECT_FALSE(bruto.contains(QStringLiteral("ftp senha")));
    EXPECT_FALSE(bruto.contains(QStringLiteral("s3/segredo+chave=")));
    // The expected text is built with the same cipher, which works because equal bytes give equal
    // stored text. This password is plain ASCII, so its bytes do not depend on the code page.
    EXPECT_TRUE(bruto.contains(
        QStringLiteral("EditS3Segredo=") +
        QString::fromLatin1(Criptografar(ParaAnsi(QStringLiteral("s3/segredo+chave="))))));
    EXPECT_FALSE(bruto.contains(QStringLiteral("sftp-senha")));
    EXPECT_FALSE(bruto.contains(QStringLiteral("frase da chave")));
    EXPECT_TRUE(
        bruto.contains(QStringLiteral("EditSenhaServidor=") +
                       QString::fromLatin1(Criptografar(ParaAnsi(QStringLiteral("ftp senha"))))));
    // This is the key of the earlier one-line format, which is read but no longer written.
    EXPECT_FALSE(bruto.contains(QStringLiteral("MemoFirebird")));

    // Keys in the window's declaration order, then the rows from fb_0.
    TnIniFile ini;
    ini.FromBytes(tnt::LerArquivo(arquivo));
    QStringList esperadas;
    for (const auto& c : TnTrabalho::Campos()) {
        esperadas << QString::fromLatin1(c.Nome);
    }
    // The lists are compared in order, so a key that is missing, extra or moved fails. Reordering
    // the entries of Campos() therefore changes the file layout.
    EXPECT_EQ(ini.Chaves(QStringLiteral("nfrmBackup")), esperadas);
    EXPECT_EQ(ini.Secoes(), (QStringList{QStringLiteral("nfrmBackup"), QStringLiteral("fb_0"),
                                         QStringLiteral("fb_1"), QStringLiteral("fb_2")}));
    EXPECT_EQ(ini.Chaves(QStringLiteral("fb_1")),
              (QStringList{QStringLiteral("EditServidor"), QStringLiteral("EditPorta"),
                           QStringLiteral("EditBase"), QStringLiteral("EditUser"),
                           QStringLiteral("EditSenha")}));
    // An empty password is stored like any other: encrypted, which is empty.
    EXPECT_EQ(
        ini.lerBruto(QStringLiteral("fb_1"), QStringLiteral("EditSenha"), QStringLiteral("?")),
        QString());
}

TEST(Configuracao, FewerRowsLeaveOnlyTheirSectionsAndForeignContentSurvives) {
    tnt::PastaTemporaria pasta;
    // Each piece tests one rule: the comment, the section Outro and the unknown key ChaveNova must
    // stay, while MemoFirebird and the leftover row section must go. FB_7 is in capitals and lies
    // beyond the three rows saved, so stale rows have to be found by name without regard to case,
    // not by counting on from the last row.
    const QString arquivo =
        pasta.Escrever(QStringLiteral("job.tnv"),
                       "; kept comment\r\n[Outro]\r\nChave=valor\r\n[nfrmBackup]\r\nChaveNova=x\r\n"
                       "MemoFirebird=velho/3050:base\r\n[FB_7]\r\nEditBase=sobra\r\n");
    TnTrabalho t = TrabalhoCompleto();
    GravarConfiguracao(arquivo, t);
    // The middle row becomes the only one and moves from fb_1 to fb_0, so EditBase there must
    // change from /db/um.fdb to apelido while fb_1 and fb_2 disappear.
    t.Bases = {t.Bases.at(1)};
    GravarConfiguracao(arquivo, t);

    TnIniFile ini;
    ini.FromBytes(tnt::LerArquivo(arquivo));
    EXPECT_EQ(ini.Secoes(), (QStringList{QStringLiteral("Outro"), QStringLiteral("nfrmBackup"),
                                         QStringLiteral("fb_0")}));
    EXPECT_EQ(ini.Ler(QStringLiteral("Outro"), QStringLiteral("Chave")), QStringLiteral("valor"));
    EXPECT_EQ(ini.Ler(QStringLiteral("nfrmBackup"), QStringLiteral("ChaveNova")),
              QStringLiteral("x"));
    // If the old key stayed, the next load would convert its text into rows again.
    EXPECT_FALSE(ini.TemChave(QStringLiteral("nfrmBackup"), QStringLiteral("MemoFirebird")));
    EXPECT_TRUE(Texto(tnt::LerArquivo(arquivo)).startsWith(QStringLiteral("; kept comment\r\n")));
    EXPECT_EQ(ini.Ler(QStringLiteral("fb_0"), QStringLiteral("EditBase")),
              QStringLiteral("apelido"));
}

TEST(Configuracao, MissingOrForeignFileIsANewJobWithOneDefaultRow) {
    tnt::PastaTemporaria pasta;
    // The key name is one the job uses, but it sits in another section. A loader that ignored
    // sections would take over this mask and fail the comparison below.
    const QString estrangeiro =
        pasta.Escrever(QStringLiteral("outro.ini"), "[Geral]\r\nEditMascara=nao e nosso\r\n");
    for (const QString& arquivo : {pasta.Arquivo(QStringLiteral("nao-existe.tnv")), estrangeiro}) {
        TnTrabalho t = TnTrabalho::Padrao();
        const TnCargaConfiguracao carga = CarregarConfiguracao(arquivo, t);
        // TemJanela reports whether the window section was found, which lets a caller tell a new
        // job from a loaded one.
        EXPECT_FALSE(carga.TemJanela);
        EXPECT_FALSE(carga.Convertido);
        TnTrabalho esperado = TnTrabalho::Padrao();
        // Padrao() has no rows of its own; the loader adds this one when there is no window
        // section.
        esperado.Bases = {TnDadosBase::Padrao()};
        EXPECT_EQ(t, esperado) << arquivo.toStdString();
    }
    // Loading must not create the file it failed to find.
    EXPECT_FALSE(QFile::exists(pasta.Arquivo(QStringLiteral("nao-existe.tnv"))));
}

TEST(Configuracao, WindowSectionAloneGivesAJobWithoutDatabases) {
    tnt::PastaTemporaria pasta;
    const QString arquivo =
        pasta.Escrever(QStringLiteral("job.tnv"), "[nfrmBackup]\r\nEditMascara=DDMMYY\r\n");
    TnTrabalho t = TnTrabalho::Padrao();
    CarregarConfiguracao(arquivo, t);
    // The window section marks the file as a saved job, so having no rows is taken as meant, and
    // no default row is added as it would be for a new job.
    EXPECT_TRUE(t.Bases.isEmpty());
    EXPECT_EQ(t.EditMascara, QStringLiteral("DDMMYY"));
    // Absent keys keep the current values.
    EXPECT_EQ(t.MemoBackup, TnTrabalho::Padrao().MemoBackup);

    // And a job saved without rows loads back without rows.
    GravarConfiguracao(arquivo, t);
    TnTrabalho de_novo = TnTrabalho::Padrao();
    CarregarConfiguracao(arquivo, de_novo);
    EXPECT_TRUE(de_novo.Bases.isEmpty());
    EXPECT_FALSE(Texto(tnt::LerArquivo(arquivo)).contains(QStringLiteral("[fb_")));
}

// The rule for both kinds of field is that a value must parse as a whole number that fits an int.
// Otherwise the job keeps what it had.
TEST(Configuracao, CheckBoxAndPageValuesThatAreNotWholeNumbersChangeNothing) {
    struct Caso {
        const char* valor;
        bool inicial;
        bool esperado;
    };
    // For a check box, anything but zero ticks it, so "2" and "-1" give true. The blank in " 1" is
    // tolerated, "1.0" is not a whole number and the twenty-digit value overflows. "abc" appears
    // with both starting states, since one alone could not tell "unchanged" from "set to that
    // state".
    const Caso casos[] = {
        {"1", false, true},    {"0", true, false},
        {"2", false, true},    {"-1", false, true},
        {" 1", false, true},   {"abc", true, true},
        {"abc", false, false}, {"", true, true},
        {"1.0", false, false}, {"99999999999999999999", false, false},
    };
    tnt::PastaTemporaria pasta;
    for (const auto& c : casos) {
        const QString arquivo = pasta.Escrever(
            QStringLiteral("m.tnv"), QByteArray("[nfrmBackup]\r\nCheckBoxRestore=") + c.valor +
                                         "\r\nPageControl1=" + c.valor + "\r\n");
        TnTrabalho t = TnTrabalho::Padrao();
        t.CheckBoxRestore = c.inicial;
        // No case holds the value 7, so finding it after the load means the page was left alone.
        t.PageControl1 = 7;
        CarregarConfiguracao(arquivo, t);
        EXPECT_EQ(t.CheckBoxRestore, c.esperado) << '"' << c.valor << '"';
        bool inteiro = false;
        // toInt also skips surrounding blanks and fails on overflow. It returns 0 on failure,
        // which is a valid page, so the flag decides and not the number.
        const int n = QString::fromLatin1(c.valor).toInt(&inteiro);
        EXPECT_EQ(t.PageControl1, inteiro ? n : 7) << '"' << c.valor << '"';
    }
}

TEST(Configuracao, FilesWrittenOnWindowsLoadWithTheirPasswords) {
    // Windows-1252, CR LF, no byte-order mark, as the program there wrote it:
    // the password "Ação" was encrypted from its Windows-1252 bytes.
    const QByteArray senha1252 = ParaWindows1252(QStringLiteral("Ação"));
    // The byte E1 is "á" in Windows-1252. Followed by "r" it is not valid UTF-8, so this text
    // cannot be read correctly as UTF-8. The escape ends before "r" because that is not a
    // hexadecimal digit.
    QByteArray bytes = "[nfrmBackup]\r\nMemoBackup=C:\\Usu\xe1rios\\{#13#10}D:\\Fotos\\\r\n"
                       "EditSenhaZip=" +
                       Criptografar(senha1252) +
                       "\r\n"
                       "CheckBoxUsar7Zip=1\r\n"
                       "[fb_0]\r\nEditServidor=servidor\r\nEditPorta=3050\r\n"
                       "EditBase=C:\\Mirvane\\MIRVANE.FDB\r\nEditUser=SYSDBA\r\n"
                       "EditSenha=I4c2FD6A/xEU\r\n";
    tnt::PastaTemporaria pasta;
    const QString arquivo = pasta.Escrever(QStringLiteral("win.tnv"), bytes);
    TnTrabalho t = TnTrabalho::Padrao();
    CarregarConfiguracao(arquivo, t);
    // The marker turns back into a single line feed, and the backslashes stay as they are: they
    // are no escapes in this format, even right before the marker.
    EXPECT_EQ(t.MemoBackup, QStringLiteral("C:\\Usuários\\\nD:\\Fotos\\"));
    EXPECT_EQ(t.EditSenhaZip, QStringLiteral("Ação"));
    EXPECT_TRUE(t.CheckBoxUsar7Zip);
    ASSERT_EQ(t.Bases.size(), 1);
    EXPECT_EQ(t.Bases.at(0).EditBase, QStringLiteral("C:\\Mirvane\\MIRVANE.FDB"));
    EXPECT_EQ(t.Bases.at(0).EditSenha, QStringLiteral("plumtrove"));

    // Saved again and reloaded: nothing is lost.
    GravarConfiguracao(arquivo, t);
    TnTrabalho de_novo = TnTrabalho::Padrao();
    CarregarConfiguracao(arquivo, de_novo);
    EXPECT_EQ(de_novo, t);
}

// A job file the program on Windows wrote, loaded and saved here: its
// passwords are stored again from their Windows-1252 bytes, so the program
// there reads the same passwords back.
TEST(Configuracao, PasswordsOfAWindowsFileAreSavedInItsCodePage) {
    struct Caso {
        const char* fixture;
        // True for the fixture whose other text and detected encoding are checked as well. For the
        // other one, only EditSenhaZip and the saves are checked.
        bool textoEm1252;
    };
    for (const Caso& c : {Caso{"windows1252.tnv", true}, Caso{"windows-ascii.tnv", false}}) {
        SCOPED_TRACE(c.fixture);
        tnt::PastaTemporaria pasta;
        // TN_SOURCE_DIR has to be a string literal set by the build, because it is joined to the
        // path at compile time.
        const QByteArray original =
            tnt::LerArquivo(QStringLiteral(TN_SOURCE_DIR "/tests/tornivo/core/trabalho/dados/") +
                            QLatin1String(c.fixture));
        ASSERT_FALSE(original.isEmpty());
        // The case works on a copy, since the saves below would otherwise rewrite the fixture in
        // the source tree.
        const QString arquivo = pasta.Escrever(QStringLiteral("job.tnv"), original);
        TnTrabalho t = TnTrabalho::Padrao();
        CarregarConfiguracao(arquivo, t);
        EXPECT_EQ(t.EditSenhaZip, QStringLiteral("açaí9"));
        if (c.textoEm1252) {
            // C3 A9 78 in a Windows-1252 file is "Ã©x", even though it is
            // also valid UTF-8.
            EXPECT_EQ(t.EditSenhaServidor, QStringLiteral("Ã©x"));
            EXPECT_EQ(t.EditDestino, QStringLiteral("E:\\Backup\\São Paulo\\"));
            ASSERT_EQ(t.Bases.size(), 1);
            EXPECT_EQ(t.Bases.at(0).EditSenha, QStringLiteral("ftpção"));
        }

        GravarConfiguracao(arquivo, t);
        TnIniFile ini;
        ASSERT_TRUE(ini.Carregar(arquivo));
        // The very stored texts the file came with.
        EXPECT_EQ(ini.lerBruto(SecaoJanela(), QStringLiteral("EditSenhaZip")),
                  QStringLiteral("Mh0V98w="));
        if (c.textoEm1252) {
            // The file was read back after the save, so this shows that saving kept its encoding
            // and did not turn it into UTF-8.
            EXPECT_EQ(ini.CodificacaoLida(), TnIniFile::Codificacao::Windows1252);
            EXPECT_EQ(ini.lerBruto(SecaoJanela(), QStringLiteral("EditSenhaServidor")),
                      QStringLiteral("kAxP"));
            EXPECT_EQ(ini.lerBruto(QStringLiteral("fb_0"), QStringLiteral("EditSenha")),
                      QStringLiteral("NfF9XUvG"));
        }
        // A password changed here goes in the same code page.
        t.EditSenhaZip = QStringLiteral("nova£ç");
        GravarConfiguracao(arquivo, t);
        // The parser still holds the text from before the password change, so the file has to be
        // read again.
        ASSERT_TRUE(ini.Carregar(arquivo));
        EXPECT_EQ(ini.lerBruto(SecaoJanela(), QStringLiteral("EditSenhaZip")).toLatin1(),
                  Criptografar(ParaWindows1252(QStringLiteral("nova£ç"))));
        TnTrabalho de_novo = TnTrabalho::Padrao();
        CarregarConfiguracao(arquivo, de_novo);
        EXPECT_EQ(de_novo, t);
    }

    // A file of this program's own stays UTF-8, passwords included.
    tnt::PastaTemporaria pasta;
    const QString novo = pasta.Arquivo(QStringLiteral("novo.tnv"));
    TnTrabalho t = TnTrabalho::Padrao();
    // The same password as in the fixtures, but here "ç" and "í" take two bytes each: seven bytes
    // in UTF-8 against five in Windows-1252. The stored text must therefore differ from the one in
    // the Windows files.
    t.EditSenhaZip = QStringLiteral("açaí9");
    GravarConfiguracao(novo, t);
    TnIniFile ini;
    ASSERT_TRUE(ini.Carregar(novo));
    EXPECT_EQ(ini.lerBruto(SecaoJanela(), QStringLiteral("EditSenhaZip")).toLatin1(),
              Criptografar(QStringLiteral("açaí9").toUtf8()));
}

// The stored passwords are only obscured (the format fixes the key), so a
// job file must stay its owner's: a new one is 0600 whatever the umask, and
// other local users cannot read it; one the user opened up on purpose keeps
// its mode.
TEST(Configuracao, ANewSettingsFileIsPrivateAndAnExistingOneKeepsItsMode) {
    // The chmod that follows lets other users enter the folder. With a closed folder, the read
    // attempt below would fail whatever the mode of the file.
    tnt::PastaTemporaria pasta;
    ::chmod(QFile::encodeName(pasta.Caminho()).constData(), 0755);
    const QString arquivo = pasta.Arquivo(QStringLiteral("noite.tnv"));
    TnTrabalho t = TrabalhoCompleto();
    // With no mask, the mode seen below is the one the save asked for, not one narrowed by the
    // environment. The mask belongs to the whole process, so it is put back right after the save.
    const mode_t antes = ::umask(0);
    GravarConfiguracao(arquivo, t);
    ::umask(antes);
    // The mask 07777 drops the file type bits and keeps the permissions with the set-id and sticky
    // bits.
    EXPECT_EQ(tnt::Lstat(arquivo).st_mode & 07777, 0600u);
    // Taking on another user's identity needs root, so the check is left out otherwise. The
    // expected 0 is the result of an open that failed.
    if (::geteuid() == 0) {
        EXPECT_EQ(tnt::ComoNinguem([&] { return QFile(arquivo).open(QIODevice::ReadOnly); }), 0);
    }

    // A save that puts a new file in place of the old one has to carry this mode over, or it would
    // fall back to 0600. The changed password makes sure there is something new to write.
    ASSERT_EQ(::chmod(QFile::encodeName(arquivo).constData(), 0640), 0);
    t.EditSenhaZip = QStringLiteral("outra");
    GravarConfiguracao(arquivo, t);
    EXPECT_EQ(tnt::Lstat(arquivo).st_mode & 07777, 0640u);
}

TEST(Configuracao, EarlierOneLineFormatIsConvertedIntoRows) {
    struct Caso {
        const char* linha;
        TnDadosBase esperado;
    };
    // The user and password of a default row, which stay when the line has no switch for them.
    const QString u = QStringLiteral("SYSDBA");
    const QString s = QStringLiteral("plumtrove");
    // A slash ends the server, a colon ends the port and the rest up to the switches is the base:
    // "srv/3050:C:\dados\base.fdb" splits into srv, 3050 and the path. In "C:\dados\base.fdb" the
    // colon is at position 2 and belongs to the drive. Server and port become empty when the line
    // lacks them and do not keep the row's defaults. Switch names ignore case and may come in
    // either order; "-user" with nothing after it empties the user.
    const Caso casos[] = {
        {"srv/3050:C:\\dados\\base.fdb -user sysdba -pas Segredo",
         {"srv", "3050", "C:\\dados\\base.fdb", "sysdba", "Segredo"}},
        {"C:\\dados\\base.fdb", {"", "", "C:\\dados\\base.fdb", u, s}},
        // The colon at position 4 is taken as the port separator.
        {"srv:C:\\dados\\base.fdb", {"", "srv", "C:\\dados\\base.fdb", u, s}},
        {"srv/C:\\dados\\base.fdb", {"srv", "", "C:\\dados\\base.fdb", u, s}},
        {"srv/3050:/var/db/x.fdb -USER Ana", {"srv", "3050", "/var/db/x.fdb", "Ana", s}},
        {"base -password Xy -user u1", {"", "", "base", "u1", "Xy"}},
        {"base -user", {"", "", "base", "", s}},
        {"alias", {"", "", "alias", u, s}},
        // A path of this system keeps its leading "/", with or without a port.
        {"/dados/base.fdb -user sysdba", {"", "", "/dados/base.fdb", "sysdba", s}},
        {"srv:/dados/base.fdb", {"", "srv", "/dados/base.fdb", u, s}},
    };
    for (const auto& c : casos) {
        // A fresh default row for each line, so that nothing parsed from the line before can pass
        // for a default.
        TnDadosBase b = TnDadosBase::Padrao();
        ConverterLinhaAntiga(QString::fromUtf8(c.linha), b);
        EXPECT_EQ(b.EditServidor, c.esperado.EditServidor) << c.linha;
        EXPECT_EQ(b.EditPorta, c.esperado.EditPorta) << c.linha;
        EXPECT_EQ(b.EditBase, c.esperado.EditBase) << c.linha;
        EXPECT_EQ(b.EditUser, c.esperado.EditUser) << c.linha;
        EXPECT_EQ(b.EditSenha, c.esperado.EditSenha) << c.linha;
    }
}

TEST(Configuracao, EarlierFormatLoadsAfterTheRowSectionsAndGoesAtTheNextSave) {
    tnt::PastaTemporaria pasta;
    // The old key holds three lines, one of them blank, and there is one row section. That gives 1
    // + 2 = 3 rows, with the section's row first although the old key stands earlier in the file.
    const QString arquivo = pasta.Escrever(
        QStringLiteral("velho.tnv"),
        "[nfrmBackup]\r\nMemoFirebird=srv/3050:C:\\dados\\base.fdb -user sysdba -pas "
        "Segredo{#13#10}{#13#10}C:\\outra.fdb{#13#10}\r\n[fb_0]\r\nEditBase=nova\r\n");
    TnTrabalho t = TnTrabalho::Padrao();
    const TnCargaConfiguracao carga = CarregarConfiguracao(arquivo, t);
    // Tells the caller that rows came from the old format, which stays in the file until the next
    // save.
    EXPECT_TRUE(carga.Convertido);
    ASSERT_EQ(t.Bases.size(), 3); // the blank line names no database
    EXPECT_EQ(t.Bases.at(0).EditBase, QStringLiteral("nova"));
    EXPECT_EQ(t.Bases.at(0).EditServidor, QStringLiteral("Servidor")); // default of a row
    EXPECT_EQ(t.Bases.at(1).EditSenha, QStringLiteral("Segredo"));
    EXPECT_EQ(t.Bases.at(2).EditBase, QStringLiteral("C:\\outra.fdb"));

    GravarConfiguracao(arquivo, t);
    EXPECT_FALSE(Texto(tnt::LerArquivo(arquivo)).contains(QStringLiteral("MemoFirebird")));
    TnTrabalho de_novo = TnTrabalho::Padrao();
    // Were the old key still there, its two lines would be added to the three saved rows and this
    // load would give five.
    EXPECT_FALSE(CarregarConfiguracao(arquivo, de_novo).Convertido);
    EXPECT_EQ(de_novo.Bases, t.Bases);
}

TEST(Configuracao, GarbageAndTruncatedFilesLoadWhatTheyCan) {
    tnt::PastaTemporaria pasta;
    // Binary noise with a valid section in the middle.
    QByteArray lixo;
    // 7919 is odd, so each run of 256 steps yields every byte value once, among them NUL, CR, LF
    // and the brackets. The noise is the same on every run, so a failure can be repeated.
    for (int i = 0; i < 4096; ++i) {
        lixo.append(static_cast<char>((i * 7919) % 256));
    }
    // The leading CR LF puts the section header at the start of a line, whatever the noise ended
    // with.
    lixo += "\r\n[nfrmBackup]\r\nEditMascara=YYMM\r\n";
    // The zero bytes follow a complete line, so they must neither extend the mask nor stop the
    // load.
    lixo += QByteArray(3000, '\0');
    TnTrabalho t = TnTrabalho::Padrao();
    CarregarConfiguracao(pasta.Escrever(QStringLiteral("lixo.tnv"), lixo), t);
    EXPECT_EQ(t.EditMascara, QStringLiteral("YYMM"));

    // A save cut off in the middle of a row (an older program's crash).
    const QString arquivo = pasta.Arquivo(QStringLiteral("job.tnv"));
    GravarConfiguracao(arquivo, TrabalhoCompleto());
    QByteArray inteiro = tnt::LerArquivo(arquivo);
    // "EditBase=" has 9 characters and "/db/" has 4, so adding 13 cuts the file right after
    // "EditBase=/db/".
    const qsizetype corte = inteiro.indexOf("EditBase=/db/tres") + 13;
    TnTrabalho cortado = TnTrabalho::Padrao();
    CarregarConfiguracao(pasta.Escrever(QStringLiteral("cortado.tnv"), inteiro.left(corte)),
                         cortado);
    EXPECT_EQ(cortado.EditEmails, TrabalhoCompleto().EditEmails);
    ASSERT_EQ(cortado.Bases.size(), 3);
    EXPECT_EQ(cortado.Bases.at(1), TrabalhoCompleto().Bases.at(1));
    // A shortened value cannot be told from a whole one and is taken as it stands. EditUser and
    // EditSenha come after EditBase in a row, so they are lost with the cut and the row keeps its
    // default password.
    EXPECT_EQ(cortado.Bases.at(2).EditBase, QStringLiteral("/db/"));
    EXPECT_EQ(cortado.Bases.at(2).EditSenha, QStringLiteral("plumtrove"));
}

TEST(Configuracao, ThousandsOfRowsLoadInFileOrder) {
    QByteArray bytes = "[nfrmBackup]\r\n";
    const int n = 5000;
    // The count is high enough to expose sorting by name: as text, fb_10 comes before fb_2 and the
    // last section would be fb_999, not fb_4999.
    for (int i = 0; i < n; ++i) {
        bytes +=
            "[fb_" + QByteArray::number(i) + "]\r\nEditBase=base" + QByteArray::number(i) + "\r\n";
    }
    tnt::PastaTemporaria pasta;
    const QString arquivo = pasta.Escrever(QStringLiteral("muitas.tnv"), bytes);
    TnTrabalho t = TnTrabalho::Padrao();
    CarregarConfiguracao(arquivo, t);
    ASSERT_EQ(t.Bases.size(), n);
    EXPECT_EQ(t.Bases.at(n - 1).EditBase, QStringLiteral("base4999"));
    GravarConfiguracao(arquivo, t);
    TnTrabalho de_novo = TnTrabalho::Padrao();
    CarregarConfiguracao(arquivo, de_novo);
    EXPECT_EQ(de_novo.Bases, t.Bases);
}

TEST(Configuracao, AFileThatCannotBeReadIsNeitherLoadedNorOverwritten) {
    tnt::PastaTemporaria pasta;
    // A folder in the place of the file: nothing can read it as a file.
    const QString pastaNoLugar = pasta.Caminho() + QStringLiteral("/job.tnv");
    ASSERT_TRUE(QDir().mkpath(pastaNoLugar));
    TnTrabalho t = TnTrabalho::Padrao();
    // Caught by hand instead of with EXPECT_THROW, because the message is examined too: it has to
    // name the path.
    try {
        CarregarConfiguracao(pastaNoLugar, t);
        FAIL() << "no error";
    } catch (const TnErro& e) {
        EXPECT_TRUE(e.Mensagem().contains(pastaNoLugar)) << e.Mensagem().toStdString();
    }
    // Not even the default row of a missing file is added. Treating an unreadable file as a new
    // job would let the next save replace real settings with defaults.
    EXPECT_TRUE(t.Bases.isEmpty());
    // Saving keeps foreign content already in the file, so it depends on reading it first and must
    // refuse when it cannot.
    EXPECT_THROW(GravarConfiguracao(pastaNoLugar, TrabalhoCompleto()), TnErro);
    EXPECT_TRUE(QFileInfo(pastaNoLugar).isDir());
}

namespace {

// An exception to the rule that absent keys keep the current value: the job starts ticked, yet a
// file with a window section and no such key turns it off. Jobs saved before the option existed
// thus do not start doing restore tests on their own.
TEST(TnConfiguracao, TestarRestauracaoIsOnForNewJobsAndOffForFilesThatNeverAskedForIt) {
    EXPECT_TRUE(TnTrabalho::Padrao().CheckBoxTestarRestauracao);
    struct Caso {
        const char* nome;
        QByteArray arquivo;
        bool esperado;
    } casos[] = {
        {"a file of the earlier versions", "[nfrmBackup]\r\nCheckBoxRestore=1\r\n", false},
        {"saved ticked", "[nfrmBackup]\r\nCheckBoxTestarRestauracao=1\r\n", true},
        {"saved unticked", "[nfrmBackup]\r\nCheckBoxTestarRestauracao=0\r\n", false},
    };
    tnt::PastaTemporaria pasta;
    for (const Caso& c : casos) {
        const QString arquivo = pasta.Escrever(QStringLiteral("m.tnv"), c.arquivo);
        TnTrabalho t = TnTrabalho::Padrao();
        CarregarConfiguracao(arquivo, t);
        EXPECT_EQ(t.CheckBoxTestarRestauracao, c.esperado) << c.nome;
        // What is saved reads back as it was.
        GravarConfiguracao(arquivo, t);
        // In the ticked case this also proves that the key is written, since a file without it
        // would load as false.
        TnTrabalho lido = TnTrabalho::Padrao();
        CarregarConfiguracao(arquivo, lido);
        EXPECT_EQ(lido.CheckBoxTestarRestauracao, c.esperado) << c.nome;
    }
}

} // namespace
