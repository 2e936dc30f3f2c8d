/*
 * Runs the FTP upload step in two ways: the parsing of the host and folder fields directly, and
 * whole uploads against a local FTP server written in Python. A server test starts the server,
 * which fills in the connection settings, then changes settings or files as needed and calls the
 * fixture's upload helper. The outcome is judged from four sides: the files found on disk under
 * the server's root, the commands the server logged, the report of errors and the status lines.
 * Since the settings are copied when the server starts, a test must start it before overriding
 * them.
 */
#include "tornivo/core/entrega/EnviarFTP.h"

#include "fixtures/CertificadoTeste.h"
#include "fixtures/ServidorFTP.h"
#include "fixtures/ServidorPython.h"
#include "fixtures/TestEnv.h"
#include "tornivo/core/DadosTeste.h"
#include "tornivo/core/HostTeste.h"
#include "tornivo/core/entrega/TnCurl.h"
#include "tornivo/core/entrega/TnEnderecoServidor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// ---- pure rules ---------------------------------------------------------

struct CasoHost {
    // The raw field text, then the host and port expected when the caller's default port is 21.
    const char* texto;
    const char* host;
    int porta;
};

class HostPortaFTP : public ::testing::TestWithParam<CasoHost> {};

// The default of 21 is passed in here, so a case that expects 21 without naming it shows the
// fallback, while 2121 and 990 show that a port in the text wins.
TEST_P(HostPortaFTP, SplitsHostAndPort) {
    const auto caso = GetParam();
    const tn::tornivo::TnEnderecoServidor e =
        tn::tornivo::SepararHostPorta(QString::fromUtf8(caso.texto), 21);
    EXPECT_EQ(e.Host, QString::fromUtf8(caso.host));
    EXPECT_EQ(e.Porta, caso.porta);
}

INSTANTIATE_TEST_SUITE_P(Rules, HostPortaFTP,
                         ::testing::Values(CasoHost{"servidor", "servidor", 21},
                                           CasoHost{"servidor:2121", "servidor", 2121},
                                           CasoHost{"servidor:x", "servidor", 21},
                                           CasoHost{"servidor:", "servidor", 21},
                                           CasoHost{" 10.0.0.5 : 990 ", "10.0.0.5", 990},
                                           CasoHost{"servidor:21:22", "servidor", 21}));

// An empty host is refused, also when a port follows it. So are a space and the characters that
// delimit parts of a URL: a slash, @, ? or # would move the rest of the text into another part of
// the address.
TEST(HostPortaFTP, RefusesAHostThatWouldChangeTheAddress) {
    for (const char* texto : {"", ":21", "a/b", "user@host", "host?x", "ho st", "h#1"}) {
        EXPECT_THROW(tn::tornivo::SepararHostPorta(QString::fromUtf8(texto), 21),
                     tn::tornivo::TnErroCurl)
            << texto;
    }
    // A number outside 1 to 65535 is an error and not a reason for the default: 70000 lies above
    // the range, while text such as "x" falls back to 21.
    EXPECT_THROW(tn::tornivo::SepararHostPorta(QStringLiteral("servidor:70000"), 21),
                 tn::tornivo::TnErroCurl);
    // Zero is the lower edge: it parses as a number but names no port to connect to.
    EXPECT_THROW(tn::tornivo::SepararHostPorta(QStringLiteral("servidor:0"), 21),
                 tn::tornivo::TnErroCurl);
}

// The folder field is split at both slash and backslash, and empty elements vanish, so "a//b/"
// gives a and b. The root flag is separate because an empty field and a lone backslash both yield
// no elements, yet only the second means the root.
TEST(PastaFTP, ElementsOfTheFolderField) {
    struct Caso {
        QString texto;
        QStringList elementos;
        bool raiz;
    };
    const QList<Caso> casos{
        {QString(), {}, false},
        {QStringLiteral("backup\\diario"),
         {QStringLiteral("backup"), QStringLiteral("diario")},
         false},
        {QStringLiteral("/backup"), {QStringLiteral("backup")}, true},
        {QStringLiteral("\\"), {}, true},
        {QStringLiteral("a//b/"), {QStringLiteral("a"), QStringLiteral("b")}, false},
    };
    for (const Caso& c : casos) {
        // Starts as the opposite of the expected value, so the check fails if the function leaves
        // the flag unwritten, for false as well as for true.
        bool raiz = !c.raiz;
        EXPECT_EQ(tn::tornivo::ElementosPastaFTP(c.texto, &raiz), c.elementos)
            << c.texto.toStdString();
        EXPECT_EQ(raiz, c.raiz) << c.texto.toStdString();
    }
}

// ---- against a real server ----------------------------------------------

class FtpToALocalServer : public ::testing::Test {
protected:
    void SetUp() override {
        TN_REQUIRE(tnt::TServidorFTP::Disponivel(), "python3-pyftpdlib is not installed");
    }

    // Kept out of SetUp because the options differ between tests and must be complete before the
    // server starts. It overwrites host, user and password, so a test that wants a wrong password
    // or another host sets it after this call.
    void IniciarServidor(const tnt::TServidorFTP::TOpcoes& opcoes = {}) {
        ASSERT_TRUE(FServidor.Iniciar(opcoes)) << FServidor.Motivo().toStdString();
        FConfig.Host = FServidor.Host();
        FConfig.Usuario = FServidor.Usuario();
        FConfig.Senha = FServidor.Senha();
    }

    // An archive in the first destination folder; returns its name.
    QString Arquivo(const QString& nome, qint64 tamanho, quint32 semente = 7) {
        // Tests that send two archives and compare both give them different seeds, so that
        // contents landing under the wrong name can show up as a difference.
        FLocais.Escrever(nome, tnt::DadosAleatorios(tamanho, semente));
        return nome;
    }

    // Ends in a slash, because the expected status lines are this text followed directly by the
    // archive's name.
    QString Destino() const { return FLocais.Caminho() + QLatin1Char('/'); }

    // One upload with the context of the fixture; FErro holds the report
    // before and after it.
    void Enviar(const QStringList& nomes) {
        FCtx.host.AoStatus = [this](const QString& s) { FStatus << s; };
        FCtx.host.AoProgresso = [this](qint64 n, qint64 maximo) {
            // A maximum is noted when it differs from the last one noted. Archives of 3,000,000
            // and 12,345 bytes leave two entries; two of equal size in a row would leave one.
            if (FMaximos.isEmpty() || FMaximos.last() != maximo) {
                FMaximos << maximo;
            }
            if (FAoProgresso) {
                FAoProgresso(n);
            } else {
                FUltimoProgresso = n;
            }
        };
        FCtx.contexto.FDirDestino = Destino();
        // The report starts with what FErro already holds, so a second upload in the same test
        // adds to the first one's lines unless the test clears FErro. FStatus and FMaximos also
        // keep growing across calls.
        FCtx.erros.Substituir(FErro);
        tn::tornivo::EnviarFTP(nomes, FConfig, FCtx.contexto);
        FErro = FCtx.erros.Texto();
        // Every test that uploads also checks that the server's real password is in neither the
        // report nor the status lines. A test that sets a different password has to look for that
        // one itself.
        EXPECT_THAT(FErro.toStdString(), Not(HasSubstr(FServidor.Senha().toStdString())));
        EXPECT_THAT(FStatus.join(QLatin1Char('\n')).toStdString(),
                    Not(HasSubstr(FServidor.Senha().toStdString())));
    }

    // A file already on the server, made there behind the server's back.
    void EscreverRemoto(const QString& caminho, const QByteArray& dados) const {
        // Writes below the server's root on disk, so the preparation adds nothing to the command
        // log that the tests count. Missing parent folders are made first, since opening a file
        // does not create them.
        const QString completo = FServidor.Raiz() + QLatin1Char('/') + caminho;
        QDir().mkpath(QFileInfo(completo).absolutePath());
        QFile f(completo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(dados), dados.size());
    }

    QByteArray Remoto(const QString& caminho) const {
        return tnt::LerArquivo(FServidor.Raiz() + QLatin1Char('/') + caminho);
    }
    QByteArray Local(const QString& nome) const { return tnt::LerArquivo(FLocais.Arquivo(nome)); }
    // The verb may be an alternation such as "EPSV|PASV". The group applies the start anchor to
    // both alternatives; without it "PASV" would match anywhere in a line, even inside a file
    // name. The word boundary keeps a verb from matching a longer word.
    QStringList Comandos(const QString& verbo) const {
        return FServidor.Comandos().filter(
            QRegularExpression(QStringLiteral("^(?:") + verbo + ")\\b"));
    }

    tnt::TServidorFTP FServidor;
    tnt::PastaTemporaria FLocais;
    tn::tornivo::TnConfigFTP FConfig;
    tnt::ContextoTeste FCtx;
    // Bytes sent, as the host's progress shows them; empty: FUltimoProgresso.
    std::function<void(qint64)> FAoProgresso;
    // Lines are separated by CR LF with none at the end, so a report without that pair holds at
    // most one line. Empty means that nothing went wrong.
    QString FErro;
    QStringList FStatus;
    // The progress maximum of each upload, as it changes.
    QList<qint64> FMaximos;
    // Stays at -1 when no progress arrives, which tells that apart from a reported zero.
    qint64 FUltimoProgresso = -1;
};

// The names hold a space, a # and an accented letter, all of which need escaping in a URL, and the
// folder is typed with a backslash. A match on the server's disk shows that the names arrive
// unchanged.
TEST_F(FtpToALocalServer, CreatesNestedFoldersAndSendsInPassiveMode) {
    IniciarServidor();
    FConfig.Diretorio = QStringLiteral("backup\\diário");
    FConfig.ModoPassivo = true;
    const QStringList nomes{Arquivo(QStringLiteral("a 1.zip"), 3'000'000, 1),
                            Arquivo(QStringLiteral("b#2.zip"), 12'345, 2)};
    Enviar(nomes);

    EXPECT_EQ(FErro, QString());
    // The upload writes the normalised folder back into the caller's settings, with slashes in
    // place of backslashes.
    EXPECT_EQ(FConfig.Diretorio, QStringLiteral("backup/diário"));
    for (const QString& n : nomes) {
        EXPECT_TRUE(tnt::MesmoConteudo(Remoto(QStringLiteral("backup/diário/") + n), Local(n)))
            << n.toStdString();
    }
    // Folders are made one level at a time and by bare name, so "diário" must be created after
    // "backup" has been entered.
    EXPECT_EQ(Comandos(QStringLiteral("MKD")),
              (QStringList{QStringLiteral("MKD backup"), QStringLiteral("MKD diário")}));
    // Either the extended or the older command counts as passive mode; the next check does the
    // same for active mode, where the server opens the data connection.
    EXPECT_FALSE(Comandos(QStringLiteral("EPSV|PASV")).isEmpty());
    EXPECT_TRUE(Comandos(QStringLiteral("EPRT|PORT")).isEmpty());
    EXPECT_EQ(FStatus,
              (QStringList{QStringLiteral("FTP"), QStringLiteral("FTP: ") + Destino() + nomes[0],
                           QStringLiteral("FTP: ") + Destino() + nomes[1]}));
    // The maximum is the size of the current archive and not the total of 3,012,345, and the
    // progress starts again with the second one.
    EXPECT_EQ(FMaximos, (QList<qint64>{3'000'000, 12'345}));
    EXPECT_EQ(FUltimoProgresso, 12'345);
    EXPECT_EQ(Comandos(QStringLiteral("USER")).size(), 1) << "one session for the whole list";
}

TEST_F(FtpToALocalServer, ActiveModeAndExistingFolderReplacingAFile) {
    IniciarServidor();
    // The old file is far larger than the new one, 5,000,000 bytes against 100,000, so a tail left
    // over from it would show in the comparison.
    EscreverRemoto(QStringLiteral("backup/x.zip"), QByteArray(5'000'000, 'v'));

    FConfig.Diretorio = QStringLiteral("backup");
    FConfig.ModoPassivo = false;
    Enviar({Arquivo(QStringLiteral("x.zip"), 100'000)});

    EXPECT_EQ(FErro, QString());
    EXPECT_TRUE(
        tnt::MesmoConteudo(Remoto(QStringLiteral("backup/x.zip")), Local(QStringLiteral("x.zip"))));
    // The folder is already there, so it must be entered without an attempt to create it.
    EXPECT_TRUE(Comandos(QStringLiteral("MKD")).isEmpty());
    EXPECT_FALSE(Comandos(QStringLiteral("EPRT|PORT")).isEmpty());
    EXPECT_TRUE(Comandos(QStringLiteral("EPSV|PASV")).isEmpty());
}

TEST_F(FtpToALocalServer, FolderWithLeadingSlashStartsAtTheRoot) {
    IniciarServidor();
    FConfig.Diretorio = QStringLiteral("/backup");
    Enviar({Arquivo(QStringLiteral("r.zip"), 1000)});
    EXPECT_EQ(FErro, QString());
    EXPECT_TRUE(
        tnt::MesmoConteudo(Remoto(QStringLiteral("backup/r.zip")), Local(QStringLiteral("r.zip"))));
    // On this server the login folder and the root are the same place, so the file's location
    // cannot tell "/backup" from "backup". The logged command can.
    EXPECT_THAT(FServidor.Comandos(), Contains(QStringLiteral("CWD /")));
}

// With no archives the step still logs in, creates the missing folders and closes the session with
// QUIT, so it can serve to try out the settings.
TEST_F(FtpToALocalServer, EmptyListOnlyConnectsAndEntersTheFolder) {
    IniciarServidor();
    FConfig.Diretorio = QStringLiteral("vazio/sub");
    Enviar({});
    EXPECT_EQ(FErro, QString());
    EXPECT_TRUE(QFileInfo(FServidor.Raiz() + QStringLiteral("/vazio/sub")).isDir());
    EXPECT_TRUE(Comandos(QStringLiteral("STOR")).isEmpty());
    EXPECT_EQ(Comandos(QStringLiteral("QUIT")).size(), 1);
}

TEST_F(FtpToALocalServer, UnreadableFirstArchiveDoesNotStopTheSecond) {
    IniciarServidor();
    const QString segundo = Arquivo(QStringLiteral("b.zip"), 50'000);
    Enviar({QStringLiteral("falta.zip"), segundo});

    // Splitting an empty report also gives one element, so the size alone does not prove that a
    // line was written; the check of the prefix does. One line also means that the unreadable
    // archive got no second attempt.
    const QStringList linhas = FErro.split(QStringLiteral("\r\n"));
    ASSERT_EQ(linhas.size(), 1) << FErro.toStdString();
    EXPECT_TRUE(
        linhas[0].startsWith(QStringLiteral("FTP: falta.zip Não foi possível abrir o arquivo")))
        << FErro.toStdString();
    EXPECT_TRUE(tnt::MesmoConteudo(Remoto(QStringLiteral("b.zip")), Local(segundo)));
    EXPECT_FALSE(QFile::exists(FServidor.Raiz() + QStringLiteral("/falta.zip")));
}

TEST_F(FtpToALocalServer, ServerDroppingMidwayReconnectsAndSendsTheRest) {
    IniciarServidor();
    FConfig.Diretorio = QStringLiteral("bk");
    const QStringList nomes{Arquivo(QStringLiteral("grande.zip"), 40'000'000, 3),
                            Arquivo(QStringLiteral("depois.zip"), 200'000, 4)};
    bool derrubado = false;
    FAoProgresso = [&](qint64 n) {
        // The server restarts once, after 5,000,000 of 40,000,000 bytes, well inside the first
        // archive. Without the flag the second attempt would pass the same mark and bring the
        // server down again.
        if (!derrubado && n > 5'000'000) {
            derrubado = true;
            ASSERT_TRUE(FServidor.Reiniciar()) << FServidor.Motivo().toStdString();
        }
    };
    Enviar(nomes);

    // If the transfer ended before the mark was reached, the rest of the test would say nothing
    // about reconnecting.
    ASSERT_TRUE(derrubado);
    const QStringList linhas = FErro.split(QStringLiteral("\r\n"));
    // The first line keeps the reason for the failure and the second tells that the repeat worked.
    // The later archive goes through without a line.
    ASSERT_EQ(linhas.size(), 2) << FErro.toStdString();
    EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("FTP: grande.zip "))) << FErro.toStdString();
    EXPECT_EQ(linhas[1], QStringLiteral("FTP: grande.zip enviado na segunda tentativa."));
    for (const QString& n : nomes) {
        EXPECT_TRUE(tnt::MesmoConteudo(Remoto(QStringLiteral("bk/") + n), Local(n)))
            << n.toStdString();
    }
}

TEST_F(FtpToALocalServer, ServerThatDoesNotComeBackEndsWithoutSendingTheRest) {
    IniciarServidor();
    const QStringList nomes{Arquivo(QStringLiteral("grande.zip"), 40'000'000, 3),
                            Arquivo(QStringLiteral("depois.zip"), 200'000, 4)};
    bool derrubado = false;
    FAoProgresso = [&](qint64 n) {
        if (!derrubado && n > 5'000'000) {
            derrubado = true;
            // Unlike a restart, this leaves nothing to reconnect to. The second line of the report
            // therefore names the failed connection and no archive, and the rest of the list is
            // given up.
            FServidor.Parar();
        }
    };
    Enviar(nomes);

    const QStringList linhas = FErro.split(QStringLiteral("\r\n"));
    ASSERT_EQ(linhas.size(), 2) << FErro.toStdString();
    EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("FTP: grande.zip "))) << FErro.toStdString();
    EXPECT_TRUE(linhas[1].startsWith(QStringLiteral("FTP: Não foi possível conectar ao servidor")))
        << FErro.toStdString();
    EXPECT_FALSE(QFile::exists(FServidor.Raiz() + QStringLiteral("/depois.zip")));
}

// How the upload is confirmed on servers that lack SIZE (no part of RFC 959)
// and MLST: the listing or the transfer's own count stands in, the status
// line says which, and nothing is ever removed under the archive's name.
struct CasoConfirmacao {
    // Commands the server is started without.
    QStringList sem;
    const char* status; // the status line of the confirmation; "" for none
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second testing::Test
// base beside the one the fixture already has.
class FtpConfirmation : public FtpToALocalServer,
                        public ::testing::WithParamInterface<CasoConfirmacao> {};

// The first name holds a space, which a listing must not cut short, and already exists with 5,000
// old bytes. The second archive is empty, so a size of zero has to count as a confirmed size and
// not as an unknown one.
TEST_P(FtpConfirmation, GoesUpUnderATemporaryNameAndIsRenamedIntoPlace) {
    tnt::TServidorFTP::TOpcoes opcoes;
    opcoes.Sem = GetParam().sem;
    IniciarServidor(opcoes);
    EscreverRemoto(QStringLiteral("bk/x y.zip"), QByteArray(5'000, 'v'));
    FConfig.Diretorio = QStringLiteral("bk");
    const QStringList nomes{Arquivo(QStringLiteral("x y.zip"), 700'000, 1),
                            Arquivo(QStringLiteral("z.zip"), 0, 2)};
    Enviar(nomes);

    EXPECT_EQ(FErro, QString());
    for (const QString& n : nomes) {
        EXPECT_TRUE(tnt::MesmoConteudo(Remoto(QStringLiteral("bk/") + n), Local(n)))
            << n.toStdString();
    }
    // Exactly the two real names remain, so both temporaries were renamed and not copied.
    EXPECT_EQ(QDir(FServidor.Raiz() + QStringLiteral("/bk")).entryList(QDir::Files),
              (QStringList{QStringLiteral("x y.zip"), QStringLiteral("z.zip")}));
    const QStringList stor = Comandos(QStringLiteral("STOR"));
    ASSERT_EQ(stor.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(stor[i].startsWith(QStringLiteral("STOR ") + nomes[i] + QStringLiteral(".tn")))
            << stor[i].toStdString();
        EXPECT_TRUE(stor[i].endsWith(QStringLiteral(".parcial"))) << stor[i].toStdString();
        EXPECT_THAT(FServidor.Comandos(), Contains(QStringLiteral("RNTO ") + nomes[i]));
    }
    // The old file is replaced by the rename itself. A DELE before it would leave a moment with no
    // archive under that name.
    EXPECT_TRUE(Comandos(QStringLiteral("DELE")).isEmpty());
    const QString status = QString::fromUtf8(GetParam().status);
    // Picks the confirmation lines out of the other status lines by the words that all variants
    // share.
    const QStringList conferidos = FStatus.filter(QStringLiteral(" conferido pel"));
    if (status.isEmpty()) {
        EXPECT_TRUE(conferidos.isEmpty()) << FStatus.join(QLatin1Char('\n')).toStdString();
    } else {
        EXPECT_EQ(conferidos, (QStringList{QStringLiteral("FTP: x y.zip") + status,
                                           QStringLiteral("FTP: z.zip") + status}));
    }
}

// Each case takes away one more way to learn the size: SIZE, then MLST, then LIST, until the count
// of the transfer is all that is left. With SIZE present no extra line appears.
INSTANTIATE_TEST_SUITE_P(
    Servers, FtpConfirmation,
    ::testing::Values(
        CasoConfirmacao{{}, ""},
        CasoConfirmacao{{QStringLiteral("SIZE")},
                        " conferido pela listagem MLST (o servidor não tem SIZE)"},
        CasoConfirmacao{{QStringLiteral("SIZE"), QStringLiteral("MLST")},
                        " conferido pela listagem LIST (o servidor não tem SIZE nem MLST)"},
        CasoConfirmacao{{QStringLiteral("SIZE"), QStringLiteral("MLST"), QStringLiteral("LIST")},
                        " conferido pela contagem da transferência (o servidor não informa o "
                        "tamanho)"}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so the commands are joined
        // without a separator: SIZE and MLST give "WithoutSIZEMLST".
        return info.param.sem.isEmpty() ? std::string("WithSize")
                                        : "Without" + info.param.sem.join(QString()).toStdString();
    });

// A short file on the server counts as a failure and is sent again, also
// where only the listing tells the size; only the temporary the upload wrote
// is removed, and the old archive under the real name stays until the whole
// new one replaces it.
class FtpShortUpload : public FtpToALocalServer, public ::testing::WithParamInterface<bool> {};

// The parameter tells whether the server has SIZE. Both runs expect the same report, so the LIST
// route must find the 500,000 of 1,000,000 bytes just as SIZE does.
TEST_P(FtpShortUpload, CountsAsAFailureTriesAgainAndRemovesOnlyItsOwnTemporary) {
    tnt::TServidorFTP::TOpcoes opcoes;
    opcoes.Truncar = QStringLiteral("t.zip");
    if (!GetParam()) {
        opcoes.Sem = {QStringLiteral("SIZE"), QStringLiteral("MLST")};
    }
    IniciarServidor(opcoes);
    EscreverRemoto(QStringLiteral("t.zip"), QByteArray(5'000, 'v'));
    Enviar({Arquivo(QStringLiteral("t.zip"), 1'000'000)});

    EXPECT_EQ(FErro,
              QStringLiteral("FTP: t.zip Tamanho no servidor (500000 b) difere do arquivo "
                             "local (1000000 b)\r\nFTP: t.zip enviado na segunda tentativa."));
    EXPECT_TRUE(
        tnt::MesmoConteudo(Remoto(QStringLiteral("t.zip")), Local(QStringLiteral("t.zip"))));
    const QStringList stor = Comandos(QStringLiteral("STOR"));
    ASSERT_EQ(stor.size(), 2);
    // mid(5) drops "STOR " and leaves the name the first attempt wrote to. The one deletion must
    // hit that temporary, not the second attempt's nor t.zip.
    EXPECT_EQ(Comandos(QStringLiteral("DELE")),
              QStringList{QStringLiteral("DELE ") + stor[0].mid(5)});
    EXPECT_EQ(QDir(FServidor.Raiz()).entryList(QDir::Files), QStringList{QStringLiteral("t.zip")});
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpShortUpload, ::testing::Bool(), [](const auto& info) {
    return info.param ? "WithSize" : "WithoutSizeNorMlst";
});

// A run killed during an upload leaves its temporary; the next run of the
// same job removes it once the process that made it is gone, and leaves
// everything else alone.
TEST_F(FtpToALocalServer, StaleTemporaryOfThisJobIsRemovedAndNothingElse) {
    IniciarServidor();
    FConfig.Mascara = QStringLiteral("'noite_'YYMMDD");
    // The mark depends on the mask as well as the destination, so two jobs that share a folder on
    // the server can tell their temporaries apart.
    const QString marca = tn::tornivo::MarcaTrabalhoFTP(Destino(), FConfig.Mascara);
    const QString outra = tn::tornivo::MarcaTrabalhoFTP(Destino(), QStringLiteral("outra"));
    ASSERT_NE(marca, outra);
    const qint64 morto = 999'999'999; // above any process id of this machine
    const qint64 vivo = QCoreApplication::applicationPid();
    const QString velho = tn::tornivo::NomeTemporarioFTP(QStringLiteral("a.zip"), marca, morto);
    // Names that must survive, among them a temporary of this job whose process is alive, one with
    // a dead process but another job's mark, and the plain archive name.
    const QStringList ficam{tn::tornivo::NomeTemporarioFTP(QStringLiteral("a.zip"), marca, vivo),
                            tn::tornivo::NomeTemporarioFTP(QStringLiteral("a.zip"), outra, morto),
                            QStringLiteral("a.zip"), QStringLiteral("a.zip.parcial"),
                            QStringLiteral("a.zip.tn") + marca + QStringLiteral("p1.parcial")};
    QStringList todos = ficam;
    todos << velho;
    for (const QString& n : todos) {
        EscreverRemoto(n, "antigo");
    }
    // Checks first that the stale name is recognised and gives back its process id; otherwise a
    // failure below could come from the name itself and not from the clean-up.
    qint64 pid = 0;
    EXPECT_TRUE(tn::tornivo::TemporarioFTPDaMarca(velho, marca, &pid));
    EXPECT_EQ(pid, morto);
    Enviar({Arquivo(QStringLiteral("b.zip"), 1000)});

    EXPECT_EQ(FErro, QString());
    QStringList esperados = ficam;
    esperados << QStringLiteral("b.zip");
    esperados.sort();
    EXPECT_EQ(QDir(FServidor.Raiz()).entryList(QDir::Files, QDir::Name), esperados);
    // One deletion in the whole session, so the cleaning did not even try the other names.
    EXPECT_EQ(Comandos(QStringLiteral("DELE")), QStringList{QStringLiteral("DELE ") + velho});
    EXPECT_THAT(
        FStatus,
        Contains(QStringLiteral("FTP: removido o envio incompleto de uma execução anterior: ") +
                 velho));
}

// A server that stops reading the upload, or takes it and never answers,
// ends the archive with a line instead of holding the run for good; the
// archive is not sent again, the next is still tried, and the old file under
// the real name is untouched.
class FtpShortWait : public FtpToALocalServer {
protected:
    void SetUp() override {
        FtpToALocalServer::SetUp();
        // Set before the upload so that a stalled server is given up on soon and the test does not
        // sit through the normal wait.
        qputenv("TN_TESTE_JANELA_PARADA", "2");
    }
    // The environment belongs to the whole process, so a value left behind would shorten the wait
    // in later tests too. GoogleTest calls TearDown even when SetUp skipped or failed.
    void TearDown() override { qunsetenv("TN_TESTE_JANELA_PARADA"); }
};

class FtpStalledServer : public FtpShortWait, public ::testing::WithParamInterface<const char*> {};

TEST_P(FtpStalledServer, EachArchiveEndsWithALineAndTheRunGoesOn) {
    tnt::TServidorFTP::TOpcoes opcoes;
    opcoes.Parar = QString::fromLatin1(GetParam());
    IniciarServidor(opcoes);
    EscreverRemoto(QStringLiteral("a.zip"), QByteArray(5'000, 'v'));
    // More than the socket buffers hold, so a server that stops reading
    // stops the transfer itself.
    Enviar({Arquivo(QStringLiteral("a.zip"), 30'000'000), Arquivo(QStringLiteral("b.zip"), 1000)});

    const QStringList linhas = FErro.split(QStringLiteral("\r\n"));
    ASSERT_EQ(linhas.size(), 2) << FErro.toStdString();
    EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("FTP: a.zip O servidor parou de responder")))
        << FErro.toStdString();
    EXPECT_TRUE(linhas[1].startsWith(QStringLiteral("FTP: b.zip O servidor parou de responder")))
        << FErro.toStdString();
    // One STOR per archive: a stall is not followed by a second attempt, which would multiply the
    // waiting time.
    EXPECT_EQ(Comandos(QStringLiteral("STOR")).size(), 2);
    // The upload was going to a temporary name, so the 5,000 old bytes are still there after the
    // stall.
    EXPECT_EQ(Remoto(QStringLiteral("a.zip")), QByteArray(5'000, 'v'));
    EXPECT_FALSE(QFileInfo::exists(FServidor.Raiz() + QStringLiteral("/b.zip")));
}

INSTANTIATE_TEST_SUITE_P(Stalls, FtpStalledServer, ::testing::Values("dados", "stor"));

// A server that takes the connection and never greets: the wait for the
// greeting ends too, and nothing is sent.
TEST_F(FtpShortWait, ServerThatNeverGreetsEndsTheStep) {
    tnt::TServidorFTP::TOpcoes opcoes;
    opcoes.Parar = QStringLiteral("saudacao");
    IniciarServidor(opcoes);
    Enviar({Arquivo(QStringLiteral("a.zip"), 1000)});

    EXPECT_TRUE(FErro.startsWith(QStringLiteral("FTP: O servidor parou de responder")))
        << FErro.toStdString();
    // One line for the whole step and none per archive, since the session was not established.
    EXPECT_FALSE(FErro.contains(QStringLiteral("\r\n"))) << FErro.toStdString();
    EXPECT_TRUE(FServidor.Comandos().isEmpty());
}

TEST_F(FtpToALocalServer, RefusedLoginSendsNothing) {
    IniciarServidor();
    FConfig.Senha = QStringLiteral("senha-errada");
    Enviar({Arquivo(QStringLiteral("a.zip"), 1000)});

    EXPECT_TRUE(FErro.startsWith(QStringLiteral("FTP: Usuário ou senha recusados pelo servidor")))
        << FErro.toStdString();
    EXPECT_FALSE(FErro.contains(QStringLiteral("\r\n")));
    EXPECT_FALSE(FErro.contains(QStringLiteral("senha-errada")));
    EXPECT_TRUE(Comandos(QStringLiteral("STOR")).isEmpty());
    // A successful run begins its status lines with "FTP"; after a refused login not even that one
    // is shown.
    EXPECT_TRUE(FStatus.isEmpty());
}

TEST_F(FtpToALocalServer, UnreachableHostAndDefaultPort) {
    IniciarServidor();
    // Read while the server is up. Stopping it then gives a port that was free to use a moment ago
    // and now has no server behind it.
    const int porta = FServidor.Porta();
    FServidor.Parar();
    FConfig.Host = QStringLiteral("127.0.0.1:%1").arg(porta);
    Enviar({Arquivo(QStringLiteral("a.zip"), 1000)});
    EXPECT_TRUE(FErro.startsWith(QStringLiteral("FTP: Não foi possível conectar ao servidor")))
        << FErro.toStdString();
    EXPECT_THAT(FErro.toStdString(), HasSubstr(std::to_string(porta)));

    // A port that is not a number falls back to 21.
    FErro.clear();
    FConfig.Host = QStringLiteral("127.0.0.1:x");
    Enviar({QStringLiteral("a.zip")});
    EXPECT_THAT(FErro.toStdString(), HasSubstr("port 21"));
}

TEST_F(FtpToALocalServer, FolderThatCannotBeCreatedSendsNothing) {
    IniciarServidor();
    // A plain file takes the name of the first folder, so it can be neither entered nor given a
    // subfolder.
    QFile arquivo(FServidor.Raiz() + QStringLiteral("/ocupado"));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.close();
    FConfig.Diretorio = QStringLiteral("ocupado/sub");
    Enviar({Arquivo(QStringLiteral("a.zip"), 1000)});

    EXPECT_TRUE(FErro.startsWith(QStringLiteral("FTP: "))) << FErro.toStdString();
    EXPECT_FALSE(FErro.contains(QStringLiteral("\r\n"))) << FErro.toStdString();
    EXPECT_TRUE(Comandos(QStringLiteral("STOR")).isEmpty());
    EXPECT_EQ(Comandos(QStringLiteral("QUIT")).size(), 1) << "the session is closed";
}

TEST_F(FtpToALocalServer, CancelStopsAndRemovesThePartialFile) {
    IniciarServidor();
    FAoProgresso = [&](qint64 n) {
        // Cancelling at 2,000,000 of 40,000,000 bytes falls inside the first archive. The report
        // must then be exactly one line: no second attempt and no word about b.zip.
        if (n > 2'000'000) {
            FCtx.cancelamento.Cancelar();
        }
    };
    Enviar({Arquivo(QStringLiteral("a.zip"), 40'000'000), Arquivo(QStringLiteral("b.zip"), 1000)});

    EXPECT_EQ(FErro, QStringLiteral("FTP: a.zip Envio cancelado pelo usuário."));
    // Neither the archive nor its temporary stays.
    EXPECT_EQ(QDir(FServidor.Raiz()).entryList(QDir::Files), QStringList());
}

// ---- explicit TLS ---------------------------------------------------------

class FtpOverTls : public FtpToALocalServer {
protected:
    void SetUp() override {
        FtpToALocalServer::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so this
        // one has to stop by itself before it makes a certificate.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        TN_REQUIRE(tnt::ModulosPythonDisponiveis({QStringLiteral("OpenSSL")}),
                   "python3-openssl is not installed");
        TN_REQUIRE(FCertificado.Gerar(), "openssl cannot make a certificate");
    }
    // The options that make the server offer TLS. A test that starts it without them gets a plain
    // server.
    tnt::TServidorFTP::TOpcoes ComTLS() const {
        tnt::TServidorFTP::TOpcoes opcoes;
        opcoes.Certificado = FCertificado.Certificado();
        opcoes.Chave = FCertificado.Chave();
        return opcoes;
    }
    tnt::TCertificadoTeste FCertificado;
};

TEST_F(FtpOverTls, SendsWithATrustedCertificate) {
    IniciarServidor(ComTLS());
    FConfig.UsarTLS = true;
    // The server's own certificate serves as the CA file, so the check of the chain succeeds
    // without touching the system's store.
    FConfig.CaminhoCA = FCertificado.Certificado();
    Enviar({Arquivo(QStringLiteral("s.zip"), 500'000)});

    EXPECT_EQ(FErro, QString());
    EXPECT_TRUE(
        tnt::MesmoConteudo(Remoto(QStringLiteral("s.zip")), Local(QStringLiteral("s.zip"))));
    // PROT P encrypts the data connection as well. Without it the login would be protected but the
    // archive would travel in the clear.
    EXPECT_THAT(FServidor.Comandos(), Contains(QStringLiteral("PROT P")));
}

TEST_F(FtpOverTls, UnconfirmedCertificateSendsNotEvenThePassword) {
    IniciarServidor(ComTLS());
    FConfig.UsarTLS = true; // no CA given: the system's store does not know it
    Enviar({Arquivo(QStringLiteral("s.zip"), 500'000)});

    EXPECT_TRUE(
        FErro.startsWith(QStringLiteral("FTP: O certificado do servidor não foi confirmado")))
        << FErro.toStdString();
    // The certificate is checked during the handshake, which comes before the login, so a refusal
    // there leaves the password unsent.
    EXPECT_TRUE(Comandos(QStringLiteral("PASS")).isEmpty());
    EXPECT_TRUE(Comandos(QStringLiteral("STOR")).isEmpty());
}

TEST_F(FtpOverTls, ServerWithoutTlsDoesNotFallBackToPlainText) {
    // Started without a certificate, so the request for TLS is turned down.
    IniciarServidor();
    FConfig.UsarTLS = true;
    FConfig.CaminhoCA = FCertificado.Certificado();
    Enviar({Arquivo(QStringLiteral("s.zip"), 500'000)});

    EXPECT_TRUE(FErro.startsWith(QStringLiteral("FTP: O servidor não aceitou TLS")))
        << FErro.toStdString();
    // The session must end before the login: with TLS asked for, neither the user name nor the
    // password may go out unencrypted.
    EXPECT_TRUE(Comandos(QStringLiteral("USER")).isEmpty());
    EXPECT_TRUE(Comandos(QStringLiteral("PASS")).isEmpty());
}

} // namespace
