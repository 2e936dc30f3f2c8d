// What a user sees with QT_LOGGING_RULES="tornivo.entrega.debug=true": each
// FTP and SMTP session as the transfer library tells it, with the host and
// the files, and never the login's secret in any form.

#include "tornivo/core/entrega/LogEntrega.h"

#include "fixtures/CertificadoTeste.h"
#include "fixtures/ServidorFTP.h"
#include "fixtures/ServidorPython.h"
#include "fixtures/ServidorSMTP.h"
#include "fixtures/TestEnv.h"
#include "fixtures/TnCapturaLog.h"
#include "tornivo/core/entrega/TnClienteFTP.h"
#include "tornivo/core/entrega/TnClienteSMTP.h"
#include "tornivo/core/entrega/TnDepuracaoCurl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tn::tornivo;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

// The rule turns the debug lines on; the category picks them out of everything captured.
const QString kDepuracao = QStringLiteral("tornivo.entrega.debug=true");
const QString kCategoria = QStringLiteral("tornivo.entrega");

// The secret as it would travel in a login: itself, in AUTH LOGIN, in AUTH
// PLAIN with and without an authorization identity.
QStringList FormasDoSegredo(const QString& usuario, const QString& senha) {
    // Base64 works on groups of three bytes, so the encoded password need not appear inside the
    // encoding of a longer text. Each login form is therefore encoded whole and searched for by
    // itself.
    const QByteArray u = usuario.toUtf8();
    const QByteArray s = senha.toUtf8();
    return {senha, QString::fromLatin1(s.toBase64()),
            QString::fromLatin1(('\0' + u + '\0' + s).toBase64()),
            QString::fromLatin1((u + '\0' + u + '\0' + s).toBase64())};
}

// The gmock string matchers used here work on std::string, and the UTF-8 text stays readable when
// one fails.
std::vector<std::string> Utf8(const QStringList& linhas) {
    std::vector<std::string> r;
    for (const QString& l : linhas) {
        r.push_back(l.toStdString());
    }
    return r;
}

// Tries each form against each line, so the caller should pass all captured lines and not just
// those of one category.
void SemSegredo(const QStringList& linhas, const QString& usuario, const QString& senha) {
    for (const QString& forma : FormasDoSegredo(usuario, senha)) {
        for (const QString& linha : linhas) {
            EXPECT_FALSE(linha.contains(forma)) << linha.toStdString();
        }
    }
}

} // namespace

// Feeds one TnDepuracaoCurl the pieces libcurl would report and compares the lines it makes.
// Secrets are masked in two ways: by their place in a login command, and by their text wherever it
// turns up.
TEST(TnDepuracaoCurl, LoginSecretsAreMaskedAndDataIsNotLogged) {
    TnCurl curl;
    // Only this word is registered. "pass outro" in the cases is masked all the same, because what
    // follows PASS is hidden whatever it is, and "230 Login ok segredo" is masked because of the
    // word itself.
    curl.OcultarNasMensagens(QStringLiteral("segredo"));
    TnDepuracaoCurl depuracao(curl);
    struct Caso {
        curl_infotype tipo;
        const char* dados;
        // One piece may hold several lines, each with its own entry here, and file contents or raw
        // TLS bytes give an empty list.
        QStringList linhas;
    };
    // One FTP and one SMTP session, in order: the state of an SMTP login
    // carries from one piece to the next.
    const Caso casos[] = {
        {CURLINFO_TEXT,
         "Connected to 127.0.0.1 port 21\n",
         {QStringLiteral("* Connected to 127.0.0.1 port 21")}},
        {CURLINFO_HEADER_OUT, "AUTH TLS\r\n", {QStringLiteral("> AUTH TLS")}},
        {CURLINFO_HEADER_IN,
         "234 AUTH TLS successful\r\n",
         {QStringLiteral("< 234 AUTH TLS successful")}},
        {CURLINFO_HEADER_OUT, "USER backup\r\n", {QStringLiteral("> USER backup")}},
        {CURLINFO_HEADER_OUT, "PASS segredo\r\n", {QStringLiteral("> PASS ***")}},
        {CURLINFO_HEADER_OUT, "pass outro\r\n", {QStringLiteral("> PASS ***")}},
        {CURLINFO_HEADER_IN,
         "230-Bem-vindo\r\n230 Login ok segredo\r\n",
         {QStringLiteral("< 230-Bem-vindo"), QStringLiteral("< 230 Login ok ***")}},
        {CURLINFO_HEADER_OUT, "STOR a.zip\r\n", {QStringLiteral("> STOR a.zip")}},
        {CURLINFO_DATA_OUT, "PK\x03\x04 conteúdo do arquivo", {}},
        {CURLINFO_SSL_DATA_OUT, "\x17\x03\x03", {}},
        {CURLINFO_HEADER_OUT, "AUTH LOGIN\r\n", {QStringLiteral("> AUTH LOGIN")}},
        {CURLINFO_HEADER_IN, "334 VXNlcm5hbWU6\r\n", {QStringLiteral("< 334 VXNlcm5hbWU6")}},
        {CURLINFO_HEADER_OUT, "cmVtZXRlbnRl\r\n", {QStringLiteral("> ***")}},
        {CURLINFO_HEADER_IN, "334 UGFzc3dvcmQ6\r\n", {QStringLiteral("< 334 UGFzc3dvcmQ6")}},
        {CURLINFO_HEADER_OUT, "c2VncmVkbw==\r\n", {QStringLiteral("> ***")}},
        {CURLINFO_HEADER_IN,
         "235 Authentication successful\r\n",
         {QStringLiteral("< 235 Authentication successful")}},
        {CURLINFO_HEADER_OUT, "MAIL FROM:<a@b.com>\r\n", {QStringLiteral("> MAIL FROM:<a@b.com>")}},
        {CURLINFO_HEADER_OUT,
         "AUTH PLAIN AHVzZXIAc2VncmVkbw==\r\n",
         {QStringLiteral("> AUTH PLAIN ***")}},
        {CURLINFO_HEADER_IN,
         "535 Authentication failed\r\n",
         {QStringLiteral("< 535 Authentication failed")}},
        {CURLINFO_HEADER_OUT, "QUIT\r\n", {QStringLiteral("> QUIT")}},
    };
    // The same object sees the cases in order, so they can't be shuffled. After AUTH LOGIN the
    // client's two answers come out as ***, and after the 235 MAIL FROM is shown in full again.
    // AUTH TLS starts no such state: the USER that follows it is readable.
    for (const Caso& c : casos) {
        EXPECT_EQ(depuracao.Linhas(c.tipo, QByteArrayView(c.dados)), c.linhas) << c.dados;
    }
}

// ---- against the real servers --------------------------------------------

// Where the test server is and how to log in, for either client (its Host()
// names the port).
template <class Conexao, class Servidor> void Entrar(const Servidor& servidor, Conexao& conexao) {
    // Must run after the server has started, since the port is part of Host().
    conexao.Endereco = SepararHostPorta(servidor.Host(), 21);
    conexao.Usuario = servidor.Usuario();
    conexao.Senha = servidor.Senha();
}

// The parameter says whether the session uses TLS. The FTP and SMTP suites are aliases of this one
// class, so that each has its own name and its own instances.
class LogEntregaServidor : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The certificate is only made when it is needed, so the plain runs don't depend on
        // openssl.
        if (ComTLS()) {
            TN_REQUIRE(FCertificado.Gerar(), "openssl cannot make a certificate");
        }
    }
    bool ComTLS() const { return GetParam(); }
    // With TLS, the server requires it with a certificate the client trusts.
    template <class Opcoes, class Conexao> void PrepararTLS(Opcoes& opcoes, Conexao& conexao) {
        // Works for both protocols because their options and connections share these field names.
        // Without TLS both keep their defaults. The server's own certificate is also the client's
        // CA file, so the client can verify it. Call this before the server starts, as Iniciar
        // takes the options.
        if (ComTLS()) {
            opcoes.Certificado = FCertificado.Certificado();
            opcoes.Chave = FCertificado.Chave();
            conexao.UsarTLS = true;
            conexao.CaminhoCA = FCertificado.Certificado();
        }
    }
    tnt::TCertificadoTeste FCertificado;
    tnt::PastaTemporaria FLocais;
};

using LogEntregaFTP = LogEntregaServidor;

TEST_P(LogEntregaFTP, ASessionAtDebugLevelShowsHostAndFilesButNoPassword) {
    TN_REQUIRE(tnt::TServidorFTP::Disponivel(), "python3-pyftpdlib is not installed");
    TN_REQUIRE(!ComTLS() || tnt::ModulosPythonDisponiveis({QStringLiteral("OpenSSL")}),
               "python3-openssl is not installed");
    tnt::TServidorFTP servidor;
    tnt::TServidorFTP::TOpcoes opcoes;
    TnConexaoFTP conexao;
    PrepararTLS(opcoes, conexao);
    ASSERT_TRUE(servidor.Iniciar(opcoes)) << servidor.Motivo().toStdString();
    Entrar(servidor, conexao);
    // The text has 19 characters, but the ú takes two bytes in UTF-8, hence the 20 bytes expected
    // in the log lines.
    const QString local = FLocais.Escrever(QStringLiteral("diario.zip"), "conteúdo-do-arquivo");

    // Starts before the client is created, so that the whole session, login included, is captured.
    tnt::TnCapturaLog log(kDepuracao);
    TnClienteFTP cliente(conexao);
    cliente.Conectar();
    cliente.EntrarPastas({QStringLiteral("noite")}, false);
    cliente.Enviar(local, QStringLiteral("diario.zip"), {});
    // The accent in the new name shows that RNTO and DELE are logged as readable UTF-8.
    cliente.Renomear(QStringLiteral("diario.zip"), QStringLiteral("diário.zip"));
    cliente.Apagar(QStringLiteral("diário.zip"));
    cliente.Desconectar();

    // These are the debug lines of the delivery category alone; the search for secrets at the end
    // goes through all captured lines.
    const auto linhas = Utf8(log.Linhas(kCategoria, QtDebugMsg));
    EXPECT_THAT(linhas, Contains(StartsWith("FTP: conectando a 127.0.0.1:" +
                                            std::to_string(servidor.Porta()) + " como backup")));
    EXPECT_THAT(linhas,
                Contains(AllOf(StartsWith("FTP: enviando "),
                               HasSubstr("diario.zip (20 bytes) como diario.zip em /noite/"))));
    EXPECT_THAT(linhas, Contains("> USER backup"));
    EXPECT_THAT(linhas, Contains("> PASS ***"));
    EXPECT_THAT(linhas, Contains("> STOR diario.zip"));
    EXPECT_THAT(linhas, Contains("FTP: enviado diario.zip (20 bytes)"));
    EXPECT_THAT(linhas, Contains("> RNFR diario.zip"));
    EXPECT_THAT(linhas, Contains("> RNTO diário.zip"));
    EXPECT_THAT(linhas, Contains("> DELE diário.zip"));
    EXPECT_THAT(linhas, Contains(StartsWith("< 226")));
    if (ComTLS()) {
        // AUTH SSL first, AUTH TLS when the server refuses it.
        EXPECT_THAT(linhas, Contains(StartsWith("> AUTH ")));
        EXPECT_THAT(linhas, Contains(StartsWith("< 234")));
    }
    // The contents of the file travel through the same library, but must not turn up in the log.
    EXPECT_THAT(linhas, Not(Contains(HasSubstr("conteúdo-do-arquivo"))));
    SemSegredo(log.Linhas(), servidor.Usuario(), servidor.Senha());
}

INSTANTIATE_TEST_SUITE_P(Sessao, LogEntregaFTP, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "TLS" : "Plain"; });

// A whole session with a login and an upload, captured without any rule: not one line may appear,
// of any category.
TEST(LogEntrega, NothingIsLoggedUnlessAskedFor) {
    TN_REQUIRE(tnt::TServidorFTP::Disponivel(), "python3-pyftpdlib is not installed");
    tnt::TServidorFTP servidor;
    ASSERT_TRUE(servidor.Iniciar()) << servidor.Motivo().toStdString();
    tnt::PastaTemporaria locais;
    TnConexaoFTP conexao;
    Entrar(servidor, conexao);
    const QString local = locais.Escrever(QStringLiteral("a.zip"), "a");

    // No rule is given, so the categories keep their default levels.
    tnt::TnCapturaLog log;
    TnClienteFTP cliente(conexao);
    cliente.Conectar();
    cliente.Enviar(local, QStringLiteral("a.zip"), {});
    cliente.Desconectar();
    EXPECT_THAT(log.Linhas(), IsEmpty());
}

using LogEntregaSMTP = LogEntregaServidor;

TEST_P(LogEntregaSMTP, ASessionAtDebugLevelShowsTheMessageButNoPassword) {
    TN_REQUIRE(tnt::TServidorSMTP::Disponivel(), "python3-aiosmtpd is not installed");
    tnt::TServidorSMTP servidor;
    tnt::TServidorSMTP::TOpcoes opcoes;
    TnConexaoSMTP conexao;
    PrepararTLS(opcoes, conexao);
    ASSERT_TRUE(servidor.Iniciar(opcoes)) << servidor.Motivo().toStdString();
    Entrar(servidor, conexao);
    conexao.Dominio = QStringLiteral("estacao");
    TnMensagemSMTP mensagem;
    // value(0) gives an empty address if the text could not be read, where indexing an empty list
    // would be an error.
    mensagem.Remetente = LerEnderecos(QStringLiteral("tornivo@empresa.com.br")).value(0);
    mensagem.Para = LerEnderecos(QStringLiteral("backup@empresa.com.br"));
    mensagem.Assunto = QStringLiteral("tornivo diario.zip");
    mensagem.Corpo = QStringLiteral("corpo-da-mensagem\r\n");
    mensagem.Anexos = {FLocais.Escrever(QStringLiteral("diario.zip"), "conteúdo-do-anexo")};

    tnt::TnCapturaLog log(kDepuracao);
    TnClienteSMTP cliente(conexao);
    cliente.Enviar(mensagem);
    cliente.Desconectar();
    // The message must really have arrived, otherwise the missing body in the log further down
    // would prove nothing.
    ASSERT_EQ(servidor.Mensagens().size(), 1);

    const auto linhas = Utf8(log.Linhas(kCategoria, QtDebugMsg));
    EXPECT_THAT(linhas,
                Contains(AllOf(StartsWith("SMTP: enviando \"tornivo diario.zip\" de "
                                          "tornivo@empresa.com.br para backup@empresa.com.br "
                                          "via 127.0.0.1:" +
                                          std::to_string(servidor.Porta())),
                               HasSubstr("diario.zip"))));
    // With AUTH LOGIN the user name and the password go out as bare base64 lines, so each must be
    // logged as *** and only the server's 235 shows that the login worked.
    EXPECT_THAT(linhas, Contains("> AUTH LOGIN"));
    EXPECT_THAT(linhas, Contains("> ***"));
    EXPECT_THAT(linhas, Contains(StartsWith("< 235")));
    EXPECT_THAT(linhas, Contains("> RCPT TO:<backup@empresa.com.br>"));
    EXPECT_THAT(linhas, Contains("SMTP: mensagem enviada"));
    if (ComTLS()) {
        EXPECT_THAT(linhas, Contains("> STARTTLS"));
    }
    // The log names the subject, the addresses and the attachment, but the text of the message
    // stays out.
    EXPECT_THAT(linhas, Not(Contains(HasSubstr("corpo-da-mensagem"))));
    SemSegredo(log.Linhas(), servidor.Usuario(), servidor.Senha());
}

// The instance names say Plain or TLS where googletest would otherwise number them.
INSTANTIATE_TEST_SUITE_P(Sessao, LogEntregaSMTP, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "TLS" : "Plain"; });
