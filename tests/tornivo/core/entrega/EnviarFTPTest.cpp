#include "tornivo/core/entrega/EnviarFTP.h"

#include "fixtures/CertificadoTeste.h"
#include "fixtures/ServidorFTP.h"
#include "fixtures/ServidorPython.h"
#include "fixtures/TestEnv.h"
#include "tornivo/core/DadosTeste.h"
#include "tornivo/core/HostTeste.h"
#include "tornivo/core/entrega/TnCurl.h"
#include "tornivo/core/entrega/TnEnderecoServidor.h"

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
    const char* texto;
    const char* host;
    int porta;
};

class HostPortaFTP : public ::testing::TestWithParam<CasoHost> {};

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

TEST(HostPortaFTP, RefusesAHostThatWouldChangeTheAddress) {
    for (const char* texto : {"", ":21", "a/b", "user@host", "host?x", "ho st", "h#1"}) {
        EXPECT_THROW(tn::tornivo::SepararHostPorta(QString::fromUtf8(texto), 21),
                     tn::tornivo::TnErroCurl)
            << texto;
    }
    EXPECT_THROW(tn::tornivo::SepararHostPorta(QStringLiteral("servidor:70000"), 21),
                 tn::tornivo::TnErroCurl);
    EXPECT_THROW(tn::tornivo::SepararHostPorta(QStringLiteral("servidor:0"), 21),
                 tn::tornivo::TnErroCurl);
}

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

    void IniciarServidor(const tnt::TServidorFTP::TOpcoes& opcoes = {}) {
        ASSERT_TRUE(FServidor.Iniciar(opcoes)) << FServidor.Motivo().toStdString();
        FConfig.Host = FServidor.Host();
        FConfig.Usuario = FServidor.Usuario();
        FConfig.Senha = FServidor.Senha();
    }

    // An archive in the first destination folder; returns its name.
    QString Arquivo(const QString& nome, qint64 tamanho, quint32 semente = 7) {
        FLocais.Escrever(nome, tnt::DadosAleatorios(tamanho, semente));
        return nome;
    }

    QString Destino() const { return FLocais.Caminho() + QLatin1Char('/'); }

    // One upload with the context of the fixture; FErro holds the report
    // before and after it.
    void Enviar(const QStringList& nomes) {
        FCtx.host.AoStatus = [this](const QString& s) { FStatus << s; };
        FCtx.host.AoProgresso = [this](qint64 n, qint64 maximo) {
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
        FCtx.erros.Substituir(FErro);
        tn::tornivo::EnviarFTP(nomes, FConfig, FCtx.contexto);
        FErro = FCtx.erros.Texto();
        EXPECT_THAT(FErro.toStdString(), Not(HasSubstr(FServidor.Senha().toStdString())));
        EXPECT_THAT(FStatus.join(QLatin1Char('\n')).toStdString(),
                    Not(HasSubstr(FServidor.Senha().toStdString())));
    }

    QByteArray Remoto(const QString& caminho) const {
        return tnt::LerArquivo(FServidor.Raiz() + QLatin1Char('/') + caminho);
    }
    QByteArray Local(const QString& nome) const { return tnt::LerArquivo(FLocais.Arquivo(nome)); }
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
    QString FErro;
    QStringList FStatus;
    // The progress maximum of each upload, as it changes.
    QList<qint64> FMaximos;
    qint64 FUltimoProgresso = -1;
};

TEST_F(FtpToALocalServer, CreatesNestedFoldersAndSendsInPassiveMode) {
    IniciarServidor();
    FConfig.Diretorio = QStringLiteral("backup\\diário");
    FConfig.ModoPassivo = true;
    const QStringList nomes{Arquivo(QStringLiteral("a 1.zip"), 3'000'000, 1),
                            Arquivo(QStringLiteral("b#2.zip"), 12'345, 2)};
    Enviar(nomes);

    EXPECT_EQ(FErro, QString());
    EXPECT_EQ(FConfig.Diretorio, QStringLiteral("backup/diário"));
    for (const QString& n : nomes) {
        EXPECT_TRUE(tnt::MesmoConteudo(Remoto(QStringLiteral("backup/diário/") + n), Local(n)))
            << n.toStdString();
    }
    EXPECT_EQ(Comandos(QStringLiteral("MKD")),
              (QStringList{QStringLiteral("MKD backup"), QStringLiteral("MKD diário")}));
    EXPECT_FALSE(Comandos(QStringLiteral("EPSV|PASV")).isEmpty());
    EXPECT_TRUE(Comandos(QStringLiteral("EPRT|PORT")).isEmpty());
    EXPECT_EQ(FStatus,
              (QStringList{QStringLiteral("FTP"), QStringLiteral("FTP: ") + Destino() + nomes[0],
                           QStringLiteral("FTP: ") + Destino() + nomes[1]}));
    EXPECT_EQ(FMaximos, (QList<qint64>{3'000'000, 12'345}));
    EXPECT_EQ(FUltimoProgresso, 12'345);
    EXPECT_EQ(Comandos(QStringLiteral("USER")).size(), 1) << "one session for the whole list";
}

TEST_F(FtpToALocalServer, ActiveModeAndExistingFolderReplacingAFile) {
    IniciarServidor();
    QDir().mkpath(FServidor.Raiz() + QStringLiteral("/backup"));
    QFile velho(FServidor.Raiz() + QStringLiteral("/backup/x.zip"));
    ASSERT_TRUE(velho.open(QIODevice::WriteOnly));
    velho.write(QByteArray(5'000'000, 'v'));
    velho.close();

    FConfig.Diretorio = QStringLiteral("backup");
    FConfig.ModoPassivo = false;
    Enviar({Arquivo(QStringLiteral("x.zip"), 100'000)});

    EXPECT_EQ(FErro, QString());
    EXPECT_TRUE(
        tnt::MesmoConteudo(Remoto(QStringLiteral("backup/x.zip")), Local(QStringLiteral("x.zip"))));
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
    EXPECT_THAT(FServidor.Comandos(), Contains(QStringLiteral("CWD /")));
}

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
        if (!derrubado && n > 5'000'000) {
            derrubado = true;
            ASSERT_TRUE(FServidor.Reiniciar()) << FServidor.Motivo().toStdString();
        }
    };
    Enviar(nomes);

    ASSERT_TRUE(derrubado);
    const QStringList linhas = FErro.split(QStringLiteral("\r\n"));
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

TEST_F(FtpToALocalServer, DifferentRemoteSizeCountsAsAFailureAndTriesAgain) {
    tnt::TServidorFTP::TOpcoes opcoes;
    opcoes.Truncar = QStringLiteral("t.zip");
    IniciarServidor(opcoes);
    Enviar({Arquivo(QStringLiteral("t.zip"), 1'000'000)});

    EXPECT_EQ(FErro,
              QStringLiteral("FTP: t.zip Tamanho no servidor (500000 b) difere do arquivo "
                             "local (1000000 b)\r\nFTP: t.zip enviado na segunda tentativa."));
    EXPECT_TRUE(
        tnt::MesmoConteudo(Remoto(QStringLiteral("t.zip")), Local(QStringLiteral("t.zip"))));
    EXPECT_EQ(Comandos(QStringLiteral("STOR")).size(), 2);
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
    EXPECT_TRUE(FStatus.isEmpty());
}

TEST_F(FtpToALocalServer, UnreachableHostAndDefaultPort) {
    IniciarServidor();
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
        if (n > 2'000'000) {
            FCtx.cancelamento.Cancelar();
        }
    };
    Enviar({Arquivo(QStringLiteral("a.zip"), 40'000'000), Arquivo(QStringLiteral("b.zip"), 1000)});

    EXPECT_EQ(FErro, QStringLiteral("FTP: a.zip Envio cancelado pelo usuário."));
    EXPECT_FALSE(QFile::exists(FServidor.Raiz() + QStringLiteral("/a.zip")));
    EXPECT_FALSE(QFile::exists(FServidor.Raiz() + QStringLiteral("/b.zip")));
}

// ---- explicit TLS ---------------------------------------------------------

class FtpOverTls : public FtpToALocalServer {
protected:
    void SetUp() override {
        FtpToALocalServer::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        TN_REQUIRE(tnt::ModulosPythonDisponiveis({QStringLiteral("OpenSSL")}),
                   "python3-openssl is not installed");
        TN_REQUIRE(FCertificado.Gerar(), "openssl cannot make a certificate");
    }
    tnt::TCertificadoTeste FCertificado;
};

TEST_F(FtpOverTls, SendsWithATrustedCertificate) {
    IniciarServidor({0, FCertificado.Certificado(), FCertificado.Chave(), {}});
    FConfig.UsarTLS = true;
    FConfig.CaminhoCA = FCertificado.Certificado();
    Enviar({Arquivo(QStringLiteral("s.zip"), 500'000)});

    EXPECT_EQ(FErro, QString());
    EXPECT_TRUE(
        tnt::MesmoConteudo(Remoto(QStringLiteral("s.zip")), Local(QStringLiteral("s.zip"))));
    EXPECT_THAT(FServidor.Comandos(), Contains(QStringLiteral("PROT P")));
}

TEST_F(FtpOverTls, UnconfirmedCertificateSendsNotEvenThePassword) {
    IniciarServidor({0, FCertificado.Certificado(), FCertificado.Chave(), {}});
    FConfig.UsarTLS = true; // no CA given: the system's store does not know it
    Enviar({Arquivo(QStringLiteral("s.zip"), 500'000)});

    EXPECT_TRUE(
        FErro.startsWith(QStringLiteral("FTP: O certificado do servidor não foi confirmado")))
        << FErro.toStdString();
    EXPECT_TRUE(Comandos(QStringLiteral("PASS")).isEmpty());
    EXPECT_TRUE(Comandos(QStringLiteral("STOR")).isEmpty());
}

TEST_F(FtpOverTls, ServerWithoutTlsDoesNotFallBackToPlainText) {
    IniciarServidor();
    FConfig.UsarTLS = true;
    FConfig.CaminhoCA = FCertificado.Certificado();
    Enviar({Arquivo(QStringLiteral("s.zip"), 500'000)});

    EXPECT_TRUE(FErro.startsWith(QStringLiteral("FTP: O servidor não aceitou TLS")))
        << FErro.toStdString();
    EXPECT_TRUE(Comandos(QStringLiteral("USER")).isEmpty());
    EXPECT_TRUE(Comandos(QStringLiteral("PASS")).isEmpty());
}

} // namespace
