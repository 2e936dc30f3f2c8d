/*
 * Runs EnviarSFTP against a local OpenSSH server and compares what the server's folder, the error
 * text, the status lines and the debug log hold afterwards. The fixture gives each test its own
 * home, local folder and server; a test starts the server, adjusts FConfig, then calls Enviar,
 * which runs the send and fills FErro, FStatus and FLog. The server's folder is read straight from
 * disk, without SFTP. The parameterized fixture repeats the login with an account password, by
 * both methods a server may ask for it, and drives TnPastaRetencaoSFTP through the same
 * configuration.
 */
#include "tornivo/core/entrega/EnviarSFTP.h"

#include "fixtures/ServidorSFTP.h"
#include "fixtures/TestEnv.h"
#include "fixtures/TnCapturaLog.h"
#include "tornivo/core/DadosTeste.h"
#include "tornivo/core/HostTeste.h"
#include "tornivo/core/entrega/EnviarFTP.h"
#include "tornivo/core/entrega/TnHostsConhecidos.h"
#include "tornivo/core/retencao/TnPastaRetencaoSFTP.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// ---- pure rules ---------------------------------------------------------

TEST(PortaSFTP, ABadPortIsALineAndNothingElse) {
    // One value that is not a number and one on each side of the valid range 1 to 65535. The error
    // text is compared whole, so a further line, such as one from a connection attempt, would fail
    // the test.
    for (const char* porta : {"x", "0", "70000"}) {
        tnt::ContextoTeste ctx;
        tn::tornivo::TnConfigSFTP config;
        config.Host = QStringLiteral("127.0.0.1");
        config.Porta = QString::fromUtf8(porta);
        config.Usuario = QStringLiteral("u");
        tn::tornivo::EnviarSFTP({QStringLiteral("a.zip")}, config, ctx.contexto);
        EXPECT_EQ(ctx.erros.Texto(), QStringLiteral("SFTP: Porta inválida: ") + config.Porta);
    }
}

// ---- against a real OpenSSH server --------------------------------------

class SftpToALocalServer : public ::testing::Test {
protected:
    void SetUp() override {
        TN_REQUIRE(tnt::TServidorSFTP::Disponivel(), "openssh-server is not installed");
        // The run reads known_hosts of the user running: the test's own home.
        FHomeAnterior = qgetenv("HOME");
        qputenv("HOME", FHome.Caminho().toUtf8());
    }
    // HOME belongs to the whole process, so the value saved in SetUp goes back for the tests that
    // run after this one.
    void TearDown() override { qputenv("HOME", FHomeAnterior); }

    // ASSERT_TRUE returns from this helper when the start fails, so Configurar only runs with a
    // server that is up and has a port and keys to report.
    void IniciarServidor(const tnt::TServidorSFTP::TOpcoes& opcoes = {}) {
        ASSERT_TRUE(FServidor.Iniciar(opcoes)) << FServidor.Motivo().toStdString();
        Configurar();
    }
    // Points FConfig at the running server with a key it accepts and a known_hosts line that
    // matches it, which is the configuration that works. Tests break one thing at a time from
    // here, so changes to FConfig must come after this call.
    void Configurar() {
        FConfig.Host = FServidor.Host();
        FConfig.Porta = QString::number(FServidor.Porta());
        FConfig.Usuario = FServidor.Usuario();
        FConfig.Chave = FServidor.Chave();
        FConfig.Diretorio = FServidor.Raiz();
        // The mask also goes into MarcaTrabalhoFTP, so tests that plant leftovers must compute
        // their mark from this same field.
        FConfig.Mascara = QStringLiteral("YYMMDDHHNN");
        HostsConhecidos(FServidor.LinhaHostsConhecidos());
    }

    // Replaces the whole file, not just adds a line: AChangedHostKeyIsRefused needs the good line
    // written by Configurar to be gone.
    void HostsConhecidos(const QString& linha) {
        FHome.Escrever(QStringLiteral(".ssh/known_hosts"), (linha + QLatin1Char('\n')).toUtf8());
    }
    QByteArray ArquivoHosts() const {
        return tnt::LerArquivo(FHome.Arquivo(QStringLiteral(".ssh/known_hosts")));
    }

    // Writes the archive to the local folder and returns its bare name, because EnviarSFTP takes
    // names and finds them under FDirDestino.
    QString Arquivo(const QString& nome, qint64 tamanho, quint32 semente = 7) {
        FLocais.Escrever(nome, tnt::DadosAleatorios(tamanho, semente));
        return nome;
    }
    // The trailing slash is part of the value: names are joined to it directly, and
    // MarcaTrabalhoFTP must get the same text the run gets as FDirDestino, or the marks would
    // differ.
    QString Destino() const { return FLocais.Caminho() + QLatin1Char('/'); }
    QByteArray Local(const QString& nome) const { return tnt::LerArquivo(FLocais.Arquivo(nome)); }
    QByteArray Remoto(const QString& caminho) const {
        return tnt::LerArquivo(FServidor.Raiz() + QLatin1Char('/') + caminho);
    }
    // Hidden files are included so that a leftover with a leading dot would show up too. Folders
    // are left out, and the order is by name, which the expected lists rely on.
    QStringList NoServidor(const QString& pasta = QString()) const {
        return QDir(FServidor.Raiz() + QLatin1Char('/') + pasta)
            .entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Does one send and collects its results. FLog is new each time, but FStatus keeps growing and
    // FErro is the text of everything in FCtx.erros, so a test that sends again after an error
    // must clear FCtx.erros first.
    void Enviar(const QStringList& nomes) {
        FCtx.host.AoStatus = [this](const QString& s) { FStatus << s; };
        // FAoProgresso is looked up at each report, so a test may set it at any time before it
        // sends. Only the first number is passed on.
        FCtx.host.AoProgresso = [this](qint64 n, qint64) {
            if (FAoProgresso) {
                FAoProgresso(n);
            }
        };
        FCtx.contexto.FDirDestino = Destino();
        // Debug output has to be on during the run, since the check for secrets below would
        // otherwise have no session lines to search.
        tnt::TnCapturaLog log(QStringLiteral("tornivo.entrega.debug=true"));
        tn::tornivo::EnviarSFTP(nomes, FConfig, FCtx.contexto);
        FErro = FCtx.erros.Texto();
        FLog = log.Linhas().join(QLatin1Char('\n'));
        // Neither secret reaches a message, a status line or the debug log.
        for (const QString& segredo : {FConfig.Senha, FConfig.SenhaChave}) {
            // Every text contains the empty string, so an unset password would make the check
            // below fail.
            if (segredo.isEmpty()) {
                continue;
            }
            for (const QString& texto : {FErro, FStatus.join(QLatin1Char('\n')), FLog}) {
                EXPECT_THAT(texto.toStdString(), Not(HasSubstr(segredo.toStdString())));
            }
        }
    }

    tnt::PastaTemporaria FHome;
    QByteArray FHomeAnterior;
    tnt::TServidorSFTP FServidor;
    tnt::PastaTemporaria FLocais;
    tn::tornivo::TnConfigSFTP FConfig;
    tnt::ContextoTeste FCtx;
    // A test's own hook into the progress reports, called from inside the send. Left empty, it
    // does nothing.
    std::function<void(qint64)> FAoProgresso;
    QString FErro;
    QString FLog;
    // Status lines of all sends of the test, in order.
    QStringList FStatus;
};

TEST_F(SftpToALocalServer, SendsWithAKeyIntoAPrivateFolderMadeWhenMissing) {
    IniciarServidor();
    // The backslash and the slash both have to work as separators: the result is expected in
    // backup/diário. Neither folder exists yet, and the accent checks that the path reaches the
    // server as UTF-8.
    FConfig.Diretorio = FServidor.Raiz() + QStringLiteral("\\backup/diário");
    // The space, the quote and the # are characters that a command line or a URL would treat
    // specially; the names must arrive unchanged.
    const QStringList nomes{Arquivo(QStringLiteral("a 1.zip"), 3'000'000, 1),
                            Arquivo(QStringLiteral("b\"#2.zip"), 12'345, 2)};
    Enviar(nomes);

    EXPECT_EQ(FErro, QString());
    for (const QString& n : nomes) {
        EXPECT_TRUE(tnt::MesmoConteudo(Remoto(QStringLiteral("backup/diário/") + n), Local(n)))
            << n.toStdString();
    }
    EXPECT_EQ(NoServidor(QStringLiteral("backup/diário")), (QStringList{nomes[0], nomes[1]}))
        << "no temporary stays";
    // QFile permissions use one hex digit for each class of user, so 0x0077 picks out the group
    // and the others. A folder with mode 0700 leaves 0 here.
    EXPECT_EQ(QFileInfo(FServidor.Raiz() + QStringLiteral("/backup")).permissions() & 0x0077, 0)
        << "folders made are private";
    EXPECT_EQ(
        QFileInfo(FServidor.Raiz() + QStringLiteral("/backup/diário/") + nomes[0]).permissions() &
            0x0077,
        0);
    EXPECT_EQ(FStatus,
              (QStringList{QStringLiteral("SFTP"), QStringLiteral("SFTP: ") + Destino() + nomes[0],
                           QStringLiteral("SFTP: ") + Destino() + nomes[1]}));
    // A send with a known key leaves known_hosts byte for byte as it was.
    EXPECT_EQ(ArquivoHosts(), (FServidor.LinhaHostsConhecidos() + QLatin1Char('\n')).toUtf8());
}

// Sends x.zip twice, with leftovers planted in between, and expects the second run to replace the
// archive and to delete only what carries its own mark.
TEST_F(SftpToALocalServer, ReplacesAnArchiveOfTheSameNameAndRemovesDeadTemporaries) {
    IniciarServidor();
    // Computed from the same folder and mask that the run uses, so the run recognises the planted
    // name as its own.
    const QString marca = tn::tornivo::MarcaTrabalhoFTP(Destino(), FConfig.Mascara);
    // A run of this job killed during its upload, and another job's upload.
    const QString morto = tn::tornivo::NomeTemporarioFTP(QStringLiteral("x.zip"), marca, 999'999);
    // The same archive name and number as the line above, with another mark: only the mark decides
    // that this file must stay.
    const QString alheio = tn::tornivo::NomeTemporarioFTP(QStringLiteral("x.zip"),
                                                          QStringLiteral("0123456789ab"), 999'999);
    Enviar({Arquivo(QStringLiteral("x.zip"), 50'000, 1)});
    ASSERT_EQ(FErro, QString());
    // Planted after the first send, so that the second one is the run that finds them.
    for (const QString& n : {morto, alheio}) {
        QFile f(FServidor.Raiz() + QLatin1Char('/') + n);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    Enviar({Arquivo(QStringLiteral("x.zip"), 70'000, 2)});

    EXPECT_EQ(FErro, QString());
    EXPECT_TRUE(
        tnt::MesmoConteudo(Remoto(QStringLiteral("x.zip")), Local(QStringLiteral("x.zip"))));
    // The leftover of this job is gone and the other job's is still there. It sorts after x.zip
    // because a temporary's name begins with the archive's name and goes on from there.
    EXPECT_EQ(NoServidor(), (QStringList{QStringLiteral("x.zip"), alheio}));
}

// A run killed between setting the older archive aside and giving the new
// one its name leaves the name empty: the next run gives the older archive
// its name back; once the new one holds the name, what was set aside goes.
TEST_F(SftpToALocalServer, WhatAKilledRunSetAsideGetsItsNameBackOrGoes) {
    IniciarServidor();
    const QString marca = tn::tornivo::MarcaTrabalhoFTP(Destino(), FConfig.Mascara);
    const QString raiz = FServidor.Raiz() + QLatin1Char('/');
    const QString x = QStringLiteral("x.zip");
    Enviar({Arquivo(x, 50'000, 1)});
    ASSERT_EQ(FErro, QString());
    const QByteArray anterior = Remoto(x);
    // The assertions return from the lambda itself, so it must not return a value.
    const auto plantar = [&](const QString& nome, const QByteArray& dados) {
        QFile f(raiz + nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(dados), dados.size());
    };
    // Builds what the killed run left: the older archive under its set-aside name, the new one
    // complete under a temporary name, and nothing called x.zip.
    ASSERT_TRUE(QFile::rename(raiz + x, raiz + tn::tornivo::NomeAnteriorFTP(x, marca, 999'999)));
    plantar(tn::tornivo::NomeTemporarioFTP(x, marca, 999'999), "o novo, inteiro");

    // The archive sent is y.zip, which shows that the repair covers names that are not part of the
    // current send.
    Enviar({Arquivo(QStringLiteral("y.zip"), 10'000, 3)});
    EXPECT_EQ(FErro, QString());
    EXPECT_EQ(NoServidor(), (QStringList{x, QStringLiteral("y.zip")}));
    // The older content is back. The planted temporary was removed and not promoted, although its
    // text claims to be whole.
    EXPECT_EQ(Remoto(x), anterior);
    EXPECT_TRUE(FStatus.contains(QStringLiteral(
        "SFTP: x.zip voltou ao seu nome: uma execução interrompida o tinha posto de lado")))
        << FStatus.join(u'|').toStdString();

    // Now x.zip holds its name, so the file set aside is no longer needed: the next send must
    // delete it and leave the content of x.zip alone.
    plantar(tn::tornivo::NomeAnteriorFTP(x, marca, 999'999), "o mais velho");
    Enviar({Arquivo(QStringLiteral("z.zip"), 10'000, 4)});
    EXPECT_EQ(FErro, QString());
    EXPECT_EQ(NoServidor(), (QStringList{x, QStringLiteral("y.zip"), QStringLiteral("z.zip")}));
    EXPECT_EQ(Remoto(x), anterior);
}

TEST_F(SftpToALocalServer, KeyWithAPassphrase) {
    IniciarServidor();
    FConfig.Chave = FServidor.ChaveComSenha();
    FConfig.SenhaChave = FServidor.SenhaDaChave();
    Enviar({Arquivo(QStringLiteral("a.zip"), 10'000)});
    EXPECT_EQ(FErro, QString());
    EXPECT_EQ(NoServidor(), QStringList{QStringLiteral("a.zip")});

    FCtx.erros.Limpar();
    // Enviar also searches the messages and the log for this wrong passphrase, so a refusal that
    // quotes it fails the test.
    FConfig.SenhaChave = QStringLiteral("frase-errada-da-chave");
    // A new name, so that an upload that went through despite the refusal would show as a second
    // file.
    Enviar({Arquivo(QStringLiteral("b.zip"), 10'000)});
    EXPECT_THAT(FErro.toStdString(), HasSubstr("SFTP: Login recusado com a chave"));
    EXPECT_EQ(NoServidor(), QStringList{QStringLiteral("a.zip")});
}

TEST_F(SftpToALocalServer, RefusedLoginsSendNothing) {
    IniciarServidor({.Senha = true});
    struct Caso {
        const char* nome;
        std::function<void(tn::tornivo::TnConfigSFTP&)> mudar;
        const char* linha;
    };
    // Each case changes the working configuration in one way and names the line the user should
    // get.
    const QList<Caso> casos{
        {"key the server does not know", [&](auto& c) { c.Chave = FServidor.ChaveEstranha(); },
         "SFTP: Login recusado com a chave"},
        {"key file missing", [&](auto& c) { c.Chave = FHome.Arquivo(QStringLiteral("nada")); },
         "SFTP: Não foi possível ler a chave privada"},
        {"wrong password",
         [](auto& c) {
             // The key set by Configurar has to go, so that the password is what the login is
             // tried with.
             c.Chave.clear();
             c.Senha = QStringLiteral("senha-errada-do-sftp");
         },
         "SFTP: Usuário ou senha recusados pelo servidor"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Kept and put back at the end of the round, so that no case inherits the broken setting
        // of the one before.
        tn::tornivo::TnConfigSFTP antes = FConfig;
        caso.mudar(FConfig);
        // Errors add up in the context; without this, a line from an earlier case would still be
        // in FErro.
        FCtx.erros.Limpar();
        Enviar({Arquivo(QStringLiteral("a.zip"), 1000)});
        EXPECT_THAT(FErro.toStdString(), HasSubstr(caso.linha));
        EXPECT_FALSE(FErro.contains(QStringLiteral("\r\n"))) << "one line";
        EXPECT_EQ(NoServidor(), QStringList());
        FConfig = antes;
    }
}

TEST_F(SftpToALocalServer, AnUnknownHostKeyIsRefusedWithItsFingerprint) {
    IniciarServidor();
    // IniciarServidor wrote the matching line, so it is removed again to make the server unknown.
    QFile::remove(FHome.Arquivo(QStringLiteral(".ssh/known_hosts")));
    Enviar({Arquivo(QStringLiteral("a.zip"), 1000)});

    EXPECT_THAT(FErro.toStdString(), HasSubstr("SFTP: A chave do servidor 127.0.0.1:" +
                                               FConfig.Porta.toStdString() + " não é conhecida"));
    // The user needs the fingerprint to compare it with the server's own before accepting the key.
    EXPECT_THAT(FErro.toStdString(), HasSubstr(FServidor.ImpressaoDigital().toStdString()));
    EXPECT_THAT(FErro.toStdString(),
                HasSubstr("ssh-keyscan -p " + FConfig.Porta.toStdString() + " 127.0.0.1 >> "));
    EXPECT_EQ(NoServidor(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(FHome.Arquivo(QStringLiteral(".ssh/known_hosts"))))
        << "never written by the program";
    // The host key is checked before the login, so the server must not have seen an accepted key.
    EXPECT_THAT(FServidor.Saida().toStdString(), Not(HasSubstr("Accepted publickey")))
        << "no login was even tried";
}

// Debian's ssh writes the servers it accepts hashed (HashKnownHosts yes): the
// line the help's "answer yes once" leaves behind.
TEST_F(SftpToALocalServer, AHashedKnownHostsLineAsSshWritesItIsAccepted) {
    IniciarServidor();
    const QString linha = FServidor.LinhaHostsConhecidos();
    // The first field of the plain line is the name under which ssh looks the server up. The hash
    // must cover exactly this text or no lookup would match.
    const QByteArray nome = linha.section(QLatin1Char(' '), 0, 0).toUtf8();
    // 40 hex digits give 20 bytes, the length of a SHA-1 digest, which is the salt length OpenSSH
    // uses.
    const QByteArray sal = QByteArray::fromHex("0123456789abcdef0123456789abcdef01234567");
    // Qt takes the message first and the key second: the name is the message and the salt is the
    // key.
    const QByteArray hash = QMessageAuthenticationCode::hash(nome, sal, QCryptographicHash::Sha1);
    // A hashed entry is |1|salt|hash, both in base64, followed by the key type and key of the
    // plain line unchanged.
    HostsConhecidos(QStringLiteral("|1|") + QString::fromLatin1(sal.toBase64()) + QLatin1Char('|') +
                    QString::fromLatin1(hash.toBase64()) + QLatin1Char(' ') +
                    linha.section(QLatin1Char(' '), 1));
    Enviar({Arquivo(QStringLiteral("a.zip"), 1000)});
    EXPECT_EQ(FErro, QString());
    EXPECT_EQ(NoServidor(), QStringList{QStringLiteral("a.zip")});
}

TEST_F(SftpToALocalServer, AChangedHostKeyIsRefused) {
    IniciarServidor();
    // The same server is now listed with a different key. This must be reported as a changed key,
    // not as an unknown one, and the file must not be altered.
    HostsConhecidos(FServidor.LinhaOutraChave());
    Enviar({Arquivo(QStringLiteral("a.zip"), 1000)});

    EXPECT_THAT(FErro.toStdString(), HasSubstr("SFTP: A chave do servidor 127.0.0.1:" +
                                               FConfig.Porta.toStdString() + " mudou"));
    EXPECT_THAT(FErro.toStdString(), HasSubstr(FServidor.ImpressaoDigital().toStdString()));
    EXPECT_EQ(NoServidor(), QStringList());
    EXPECT_EQ(ArquivoHosts(), (FServidor.LinhaOutraChave() + QLatin1Char('\n')).toUtf8());
}

TEST_F(SftpToALocalServer, CancelBreaksOffAndLeavesNoTemporary) {
    IniciarServidor();
    // Cancels from inside the transfer once more than 2,000,000 of the 60,000,000 bytes are
    // reported, so plenty is left to break off.
    FAoProgresso = [&](qint64 n) {
        if (n > 2'000'000) {
            FCtx.cancelamento.Cancelar();
        }
    };
    Enviar({Arquivo(QStringLiteral("a.zip"), 60'000'000), Arquivo(QStringLiteral("b.zip"), 1000)});

    // The whole text is compared: b.zip, next in the list, is neither sent nor given a line of its
    // own.
    EXPECT_EQ(FErro, QStringLiteral("SFTP: a.zip Envio cancelado pelo usuário."));
    EXPECT_EQ(NoServidor(), QStringList());
}

TEST_F(SftpToALocalServer, AServerThatIsGoneIsOneLine) {
    IniciarServidor();
    // Stopped only after the configuration was filled in, so the port and the known key are right
    // and only the connection can fail.
    FServidor.Parar();
    Enviar({Arquivo(QStringLiteral("a.zip"), 1000)});
    EXPECT_THAT(FErro.toStdString(), HasSubstr("SFTP: Não foi possível conectar ao servidor"));
}

} // namespace

namespace tnt {
// Lets googletest print the parameter as a word. It finds PrintTo through the namespace of the
// type, so the function has to be in tnt and not in the unnamed namespace.
inline void PrintTo(TServidorSFTP::TConta conta, std::ostream* os) {
    *os << (conta == TServidorSFTP::TConta::PorSenha ? "password" : "keyboard-interactive");
}
} // namespace tnt

namespace {

// ---- password logins, against an account the server checks -------------

class SftpWithAPassword : public SftpToALocalServer,
                          public ::testing::WithParamInterface<tnt::TServidorSFTP::TConta> {
protected:
    void SetUp() override {
        SftpToALocalServer::SetUp();
        // A skip or failure in the base only returns from the base's SetUp, so it has to be asked
        // for here before going on.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (!tnt::TServidorSFTP::PodeTerConta()) {
            GTEST_SKIP() << "a server account with a password of its own needs root";
        }
        TN_REQUIRE(FServidor.Iniciar({.Conta = GetParam()}), FServidor.Motivo().toStdString());
        Configurar();
        // After Configurar, which sets a key: with it cleared, the account's password is the only
        // way in.
        FConfig.Chave.clear();
        FConfig.Senha = FServidor.SenhaDaConta();
    }

    // Neither password reaches the server's own log either.
    void TearDown() override {
        for (const QString& senha : {FServidor.SenhaDaConta(), SenhaErrada()}) {
            EXPECT_FALSE(FServidor.Saida().contains(senha));
        }
        SftpToALocalServer::TearDown();
    }
    // The space, the colon, the @ and the accents would break a password pasted unescaped into a
    // URL or sent in the wrong encoding.
    static QString SenhaErrada() { return QStringLiteral("senha errada: da conexão@SFTP"); }
};

TEST_P(SftpWithAPassword, UploadsAndRetentionListsAndRemovesThroughTheLogin) {
    const QString pasta = QStringLiteral("senha/diário");
    FConfig.Diretorio = FServidor.Raiz() + QLatin1Char('/') + pasta;
    const QString marca = tn::tornivo::MarcaTrabalhoFTP(Destino(), FConfig.Mascara);
    // A temporary of this run of this job for the archive nome.
    const auto temporario = [&](const QString& visto, const QString& nome) {
        // EnviarSFTP runs in this process, so the process id in the temporary's name must be this
        // one's; the prefix ties it to the archive and the mark to the job.
        qint64 pid = 0;
        return visto.startsWith(nome + QLatin1Char('.')) &&
               tn::tornivo::TemporarioFTPDaMarca(visto, marca, &pid) &&
               pid == QCoreApplication::applicationPid();
    };
    // What the server's folder holds while each archive is on its way.
    QList<QStringList> duranteEnvio;
    // Looks at the server's folder at each report and keeps a snapshot only when it differs from
    // the last, so the list shows the stages of the upload and not every report.
    FAoProgresso = [&](qint64 n) {
        const QStringList agora = NoServidor(pasta);
        if (n > 0 && (duranteEnvio.isEmpty() || duranteEnvio.last() != agora)) {
            duranteEnvio << agora;
        }
    };
    const QStringList nomes{Arquivo(QStringLiteral("2612210100.zip"), 3'000'000, 1),
                            Arquivo(QStringLiteral("2612210200.zip"), 20'000, 2)};
    Enviar(nomes);

    ASSERT_EQ(FErro, QString());
    for (const QString& n : nomes) {
        EXPECT_TRUE(tnt::MesmoConteudo(Remoto(pasta + QLatin1Char('/') + n), Local(n)))
            << n.toStdString();
    }
    EXPECT_TRUE(std::any_of(duranteEnvio.begin(), duranteEnvio.end(), [&](const QStringList& l) {
        return l.size() == 1 && temporario(l[0], nomes[0]);
    })) << "the first goes up under its temporary name";
    // Names are sorted, so 2612210100.zip comes before the temporary that starts with
    // 2612210200.zip. Both together prove that the first was renamed before the second began.
    EXPECT_TRUE(std::any_of(duranteEnvio.begin(), duranteEnvio.end(), [&](const QStringList& l) {
        return l.size() == 2 && l[0] == nomes[0] && temporario(l[1], nomes[1]);
    })) << "and has its name before the second begins";
    EXPECT_EQ(NoServidor(pasta), nomes) << "no temporary stays";
    EXPECT_EQ(QFileInfo(FServidor.Raiz() + QStringLiteral("/senha")).permissions() & 0x0077, 0);
    // sshd logs the method that was accepted, which proves that each parameter really took its own
    // path.
    EXPECT_TRUE(
        FServidor.Saida().contains(GetParam() == tnt::TServidorSFTP::TConta::PorSenha
                                       ? QStringLiteral("Accepted password for ")
                                       : QStringLiteral("Accepted keyboard-interactive/pam for ")));

    tn::tornivo::TnPastaRetencaoSFTP lugar(FConfig);
    QList<tn::tornivo::TnItemRetencao> itens;
    QString erro;
    ASSERT_TRUE(lugar.Listar(itens, erro)) << erro.toStdString();
    // The order of Listar is not part of what is tested, so the items are sorted before they are
    // compared by position.
    std::sort(itens.begin(), itens.end(),
              [](const auto& a, const auto& b) { return a.Nome < b.Nome; });
    ASSERT_EQ(itens.size(), 2);
    EXPECT_EQ(itens[0].Nome, nomes[0]);
    EXPECT_EQ(itens[0].Tamanho, 3'000'000);
    EXPECT_EQ(itens[1].Tamanho, 20'000);
    EXPECT_TRUE(lugar.Remover(nomes[0], erro)) << erro.toStdString();
    EXPECT_EQ(NoServidor(pasta), QStringList{nomes[1]});
}

TEST_P(SftpWithAPassword, AWrongPasswordIsOneLineAndTouchesNothing) {
    // An archive already on the server, to show that neither the failed send nor the failed
    // retention changes it.
    QFile f(FServidor.Raiz() + QStringLiteral("/2612200100.zip"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    FConfig.Senha = SenhaErrada();
    Enviar({Arquivo(QStringLiteral("2612210100.zip"), 1000)});
    EXPECT_THAT(FErro.toStdString(), HasSubstr("SFTP: Usuário ou senha recusados pelo servidor"));
    EXPECT_FALSE(FErro.contains(QLatin1Char('\n'))) << "one line";
    EXPECT_EQ(NoServidor(), QStringList{QStringLiteral("2612200100.zip")});

    // Retention logs in with the same wrong password and must fail in the same words, both when
    // listing and when removing.
    tn::tornivo::TnPastaRetencaoSFTP lugar(FConfig);
    QList<tn::tornivo::TnItemRetencao> itens;
    QString erro;
    EXPECT_FALSE(lugar.Listar(itens, erro));
    EXPECT_THAT(erro.toStdString(), HasSubstr("SFTP: Usuário ou senha recusados pelo servidor"));
    EXPECT_FALSE(lugar.Remover(QStringLiteral("2612200100.zip"), erro));
    EXPECT_FALSE(erro.contains(SenhaErrada()));
    EXPECT_EQ(NoServidor(), QStringList{QStringLiteral("2612200100.zip")});
}

// Test names may not contain a hyphen, so these differ from the words PrintTo gives.
INSTANTIATE_TEST_SUITE_P(Metodos, SftpWithAPassword,
                         ::testing::Values(tnt::TServidorSFTP::TConta::PorSenha,
                                           tnt::TServidorSFTP::TConta::PorTeclado),
                         [](const auto& info) {
                             return info.param == tnt::TServidorSFTP::TConta::PorSenha
                                        ? std::string("Password")
                                        : std::string("KeyboardInteractive");
                         });

} // namespace
