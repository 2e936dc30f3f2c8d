/*
 * Checks the delivery of archives by email in two parts: the pure rules (grouping by size, message
 * body, split size, addresses) called directly, then whole mailings to an SMTP server running on
 * this machine. For a mailing, the fixture starts the server and fills the configuration from it,
 * the test changes the fields it cares about, and Enviar runs the mailing and keeps its error
 * report and status lines. The tests then compare those with the messages and log of the server
 * and with what is left in the local folder. Changes to the configuration must come after the
 * server starts, because starting it writes over host, user, password and addresses.
 */
#include "tornivo/core/entrega/EnviarEmail.h"

#include "fixtures/CertificadoTeste.h"
#include "fixtures/ProcessoServidor.h"
#include "fixtures/ServidorPython.h"
#include "fixtures/ServidorSMTP.h"
#include "fixtures/TestEnv.h"
#include "tornivo/core/DadosTeste.h"
#include "tornivo/core/HostTeste.h"
#include "tornivo/core/entrega/EnviarEmailDireto.h"
#include "tornivo/core/entrega/TnCurl.h"
#include "tornivo/core/entrega/TnEnderecoEmail.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The locale decides the thousands separator; tests pin it and put it back.
class LocalFixo {
public:
    // The member initializer runs before the body, so FAntes copies the old default before
    // setDefault replaces it.
    explicit LocalFixo(const QLocale& local) : FAntes(QLocale()) { QLocale::setDefault(local); }
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT, so
    // the next test does not inherit the locale.
    ~LocalFixo() { QLocale::setDefault(FAntes); }

private:
    QLocale FAntes;
};

// Groups thousands with a dot, as in 25.000.000, where the C locale case below expects commas.
const QLocale PtBr(QLocale::Portuguese, QLocale::Brazil);

// ---- pure rules ---------------------------------------------------------

TEST(AgruparAnexos, MessagesByTheSplitSize) {
    // Name and flag are the same in each entry, so the groups expected below, written as indexes
    // into the list, follow from the sizes alone.
    auto lista = [](std::initializer_list<qint64> tamanhos) {
        tn::TListaAnexos l;
        for (qint64 t : tamanhos) {
            l.append(tn::TnAnexo{QStringLiteral("x"), t, false});
        }
        return l;
    };
    using G = QList<QList<qsizetype>>;
    // The first entry fills the limit by itself; adding the second would give 20,000,000, and the
    // third on top of the second 15,000,000, so each one opens a new group.
    EXPECT_EQ(tn::tornivo::AgruparAnexos(lista({10'000'000, 10'000'000, 5'000'000}), 10'000'000),
              (G{{0}, {1}, {2}}));
    // Zero and negative limits both mean no splitting: everything goes in one group.
    EXPECT_EQ(tn::tornivo::AgruparAnexos(lista({10, 20, 30}), 0), (G{{0, 1, 2}}));
    EXPECT_EQ(tn::tornivo::AgruparAnexos(lista({10, 20, 30}), -1), (G{{0, 1, 2}}));
    // 3 + 3 = 6 fits in 7, but a third 3 would make 9 and starts the next group.
    EXPECT_EQ(tn::tornivo::AgruparAnexos(lista({3, 3, 3}), 7), (G{{0, 1}, {2}}));
    // The limit is inclusive: 3 + 4 = 7 still shares a message.
    EXPECT_EQ(tn::tornivo::AgruparAnexos(lista({3, 4, 3}), 7), (G{{0, 1}, {2}}));
    // an entry above the limit still travels, alone
    EXPECT_EQ(tn::tornivo::AgruparAnexos(lista({2, 50, 2}), 10), (G{{0}, {1}, {2}}));
    // sizes are 64-bit: a 3 GB archive is not a negative number
    EXPECT_EQ(tn::tornivo::AgruparAnexos(lista({3'000'000'000, 3'000'000'000}), 2'000'000'000),
              (G{{0}, {1}}));
    // No attachments give no group at all, not one empty group.
    EXPECT_TRUE(tn::tornivo::AgruparAnexos({}, 10).isEmpty());
}

TEST(CorpoEmail, TotalLineWithTheLocaleSeparator) {
    tn::TListaAnexos anexos{{QStringLiteral("a.001"), 10'000'000, true},
                            {QStringLiteral("a.002"), 10'000'000, true},
                            {QStringLiteral("a.003"), 5'000'000, true}};
    {
        LocalFixo local(PtBr);
        // The text mixes a bare line feed with a CRLF, and both must come out as CRLF. Two empty
        // lines then separate it from the total, 10,000,000 + 10,000,000 + 5,000,000.
        EXPECT_EQ(tn::tornivo::CorpoComTotalAnexos(QStringLiteral("linha 1\nlinha 2\r\n"), anexos),
                  QStringLiteral("linha 1\r\nlinha 2\r\n\r\n\r\nQuant de anexos: 3 Tamanho Total: "
                                 "25.000.000 b"));
    }
    {
        LocalFixo local(QLocale::c());
        // Same list under another default locale: the separator follows whatever default is set at
        // the time of the call.
        EXPECT_THAT(tn::tornivo::CorpoComTotalAnexos(QString(), anexos).toStdString(),
                    HasSubstr("Tamanho Total: 25,000,000 b"));
    }
}

TEST(CorpoEmail, DatabasesAndMemos) {
    tn::tornivo::TnCorpoEmail corpo;
    corpo.BasesComoTexto = QStringLiteral("srv/3050:/dados/base.fdb -USER SYSDBA\r\n");
    corpo.Fontes = {QStringLiteral("/home/dados/"), QStringLiteral("_")};
    corpo.Exclusoes = {QStringLiteral("*.tmp")};
    corpo.Destinos = {QStringLiteral("/bk/")};
    // The blocks come in a fixed order: databases, sources, exclusions, destinations. Each list
    // entry ends with CRLF and two empty lines separate the blocks; an entry such as "_" is copied
    // as it stands.
    EXPECT_EQ(
        tn::tornivo::MontarCorpoEmail(corpo),
        QStringLiteral("srv/3050:/dados/base.fdb -USER SYSDBA\r\n\r\n\r\n/home/dados/\r\n_\r\n"
                       "\r\n\r\n*.tmp\r\n\r\n\r\n/bk/\r\n"));
}

TEST(CorpoEmail, ValueOfTheDividirAnexoField) {
    // The whole text must be a number once the outer spaces are gone, so "10MB" gives 0 and not
    // 10. 99999999999 does not fit in 32 bits and gives 0 too, while -5 is kept and left for the
    // callers to treat as no splitting.
    const QList<QPair<QString, qint32>> casos{{QString(), 0},
                                              {QStringLiteral("0"), 0},
                                              {QStringLiteral("-5"), -5},
                                              {QStringLiteral("abc"), 0},
                                              {QStringLiteral(" 10000000 "), 10'000'000},
                                              {QStringLiteral("99999999999"), 0},
                                              {QStringLiteral("10MB"), 0}};
    for (const auto& [texto, valor] : casos) {
        EXPECT_EQ(tn::tornivo::ValorDividirAnexo(texto), valor) << texto.toStdString();
    }
}

TEST(EnderecosEmail, ListWithSemicolonsAndCommas) {
    // Both separators are mixed here, and the empty entries left by ";;" and the trailing space
    // are skipped, which leaves three addresses.
    const auto lista = tn::tornivo::LerEnderecos(
        QStringLiteral(" a@x.com; Fulano de Tal <b@y.com>,\"Ciça\" <c@z.com>;; "));
    ASSERT_EQ(lista.size(), 3);
    EXPECT_EQ(lista[0].Endereco, QStringLiteral("a@x.com"));
    EXPECT_EQ(lista[1].Nome, QStringLiteral("Fulano de Tal"));
    EXPECT_EQ(lista[1].Endereco, QStringLiteral("b@y.com"));
    EXPECT_EQ(lista[2].Nome, QStringLiteral("Ciça"));
    // A name outside ASCII goes out as a Base64 encoded word in UTF-8, while the address beside it
    // stays plain.
    EXPECT_EQ(lista[2].ParaCabecalho(), QByteArray("=?UTF-8?B?Q2nDp2E=?= <c@z.com>"));
    // Nothing but separators is an empty list and not an error.
    EXPECT_TRUE(tn::tornivo::LerEnderecos(QStringLiteral(" ; ")).isEmpty());
}

TEST(EnderecosEmail, RefusesWhatWouldChangeTheCommands) {
    // The first text would close the address and begin a second RCPT command on a new line. The
    // rest have no @, a space inside, two @, an unclosed bracket, an empty local part or an empty
    // domain.
    for (const char* texto : {"a@x.com>\r\nRCPT TO:<b@y.com", "sem-arroba", "a b@x.com", "a@@x.com",
                              "<a@x.com", "@x.com", "a@"}) {
        EXPECT_THROW(tn::tornivo::LerEnderecos(QString::fromUtf8(texto)), tn::tornivo::TnErroCurl)
            << texto;
    }
    // CR and LF each turn into one space, hence the two spaces after "a": the text stays inside
    // its own header line and cannot begin a Bcc.
    EXPECT_EQ(tn::tornivo::CodificarCabecalho(QStringLiteral("a\r\nBcc: x@y")),
              QByteArray("a  Bcc: x@y"));
}

// ---- against a real server ----------------------------------------------

class EmailToALocalServer : public ::testing::Test {
protected:
    // The server is not started here because the tests need different options; each one calls
    // IniciarServidor itself.
    void SetUp() override {
        TN_REQUIRE(tnt::TServidorSMTP::Disponivel(), "python3-aiosmtpd is not installed");
    }

    // Host, user and password are read from the running server, so it has to start first. A test
    // that wants another value sets it after this call, or it would be lost.
    void IniciarServidor(const tnt::TServidorSMTP::TOpcoes& opcoes = {}) {
        ASSERT_TRUE(FServidor.Iniciar(opcoes)) << FServidor.Motivo().toStdString();
        FConfig.Host = FServidor.Host();
        FConfig.Usuario = FServidor.Usuario();
        FConfig.Senha = FServidor.Senha();
        // A single address makes the same mailbox both sender and recipient.
        FConfig.Emails = QStringLiteral("backup@empresa.com.br");
        FConfig.NomePrograma = QStringLiteral("tornivo");
        FCorpo.BasesComoTexto = QStringLiteral("srv/3050:/dados/base.fdb -USER SYSDBA\r\n");
        FCorpo.Fontes = {QStringLiteral("/home/dados/")};
        FCorpo.Destinos = {Destino()};
    }

    // Returns the bare name, not the path, because Enviar takes names relative to the destination
    // folder.
    QString Arquivo(const QString& nome, qint64 tamanho, quint32 semente = 11) {
        FLocais.Escrever(nome, tnt::DadosAleatorios(tamanho, semente));
        return nome;
    }
    // The final slash matters: the path of an archive is this text with the name appended
    // directly.
    QString Destino() const { return FLocais.Caminho() + QLatin1Char('/'); }
    QByteArray Local(const QString& nome) const { return tnt::LerArquivo(FLocais.Arquivo(nome)); }
    // Hidden entries and folders are listed too, so a forgotten piece or private folder shows up
    // in the exact comparisons the tests make. Sorting by name keeps those comparisons stable.
    QStringList ArquivosLocais() const {
        return QDir(FLocais.Caminho())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // One mailing with the context of the fixture; FErro holds the report
    // before and after it.
    void Enviar(const QStringList& nomes) {
        FCtx.host.AoStatus = [this](const QString& s) { FStatus << s; };
        FCtx.host.AoProgresso = [this](qint64 n, qint64) {
            // Few tests set this callback, and calling an empty std::function would throw.
            if (FAoProgresso) {
                FAoProgresso(n);
            }
        };
        FCtx.contexto.FDirDestino = Destino();
        // Puts the earlier report back first, so a test that mails twice and wants the second
        // report alone must clear FErro in between.
        FCtx.erros.Substituir(FErro);
        tn::tornivo::EnviarEmail(nomes, FConfig, FCorpo, FCtx.contexto);
        FErro = FCtx.erros.Texto();
        // Done here so that each mailing of the fixture proves the server's password reaches
        // neither the report nor the status lines. A test using another password has to check that
        // one itself.
        EXPECT_THAT(FErro.toStdString(), Not(HasSubstr(FServidor.Senha().toStdString())));
        EXPECT_THAT(FStatus.join(QLatin1Char('\n')).toStdString(),
                    Not(HasSubstr(FServidor.Senha().toStdString())));
    }

    tnt::TServidorSMTP FServidor;
    tnt::PastaTemporaria FLocais;
    tn::tornivo::TnConfigEmail FConfig;
    tn::tornivo::TnCorpoEmail FCorpo;
    // Holds the host callbacks, the error report and the cancel flag that the mailing code works
    // with.
    tnt::ContextoTeste FCtx;
    // Bytes of the message going out, as the host's progress shows them.
    std::function<void(qint64)> FAoProgresso;
    // Failures are separated by CRLF with none at the end, which is why tests split on it to count
    // them. An empty text means no failure, which is also the result when there was no address to
    // send to.
    QString FErro;
    QStringList FStatus;
};

TEST_F(EmailToALocalServer, WholeArchiveWithAuthLogin) {
    IniciarServidor();
    LocalFixo local(PtBr);
    // The space in the name has to survive in the subject, the attachment name and the status
    // line.
    const QString nome = Arquivo(QStringLiteral("bk 2024.zip"), 300'000);
    Enviar({nome});

    EXPECT_EQ(FErro, QString());
    const auto mensagens = FServidor.Mensagens();
    ASSERT_EQ(mensagens.size(), 1);
    const auto& m = mensagens[0];
    EXPECT_EQ(m.Mecanismo, QStringLiteral("LOGIN"));
    EXPECT_EQ(m.De, QStringLiteral("backup@empresa.com.br"));
    EXPECT_THAT(m.Para, ElementsAre(QStringLiteral("backup@empresa.com.br")));
    EXPECT_EQ(m.Assunto, QStringLiteral("tornivo bk 2024.zip"));
    ASSERT_EQ(m.Anexos.size(), 1);
    EXPECT_TRUE(tnt::MesmoConteudo(tnt::LerArquivo(m.Anexos.value(nome)), Local(nome)));
    const QString corpo = QString::fromUtf8(m.Corpo);
    EXPECT_TRUE(
        corpo.startsWith(FCorpo.BasesComoTexto + QStringLiteral("\r\n\r\n/home/dados/\r\n")))
        << corpo.toStdString();
    EXPECT_THAT(corpo.toStdString(), HasSubstr(Destino().toStdString()));
    EXPECT_THAT(corpo.toStdString(), Not(HasSubstr("-PAS")));
    // 300.000 with a dot depends on the locale pinned at the start of this test.
    EXPECT_TRUE(
        corpo.endsWith(QStringLiteral("\r\n\r\nQuant de anexos: 1 Tamanho Total: 300.000 b")))
        << corpo.toStdString();
    EXPECT_EQ(ArquivosLocais(), QStringList{nome}) << "the archive is never deleted";
    // One line opens the mailing and one names the archive by its full path; finishing adds none.
    EXPECT_EQ(FStatus,
              (QStringList{QStringLiteral("Email"), QStringLiteral("Email: ") + Destino() + nome}));
}

// Reuses the server fixture and adds the text of the split field as the parameter.
class EmailWithoutSplitting : public EmailToALocalServer,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(EmailWithoutSplitting, OneMessageWithTheArchive) {
    IniciarServidor();
    FConfig.DividirAnexo = QString::fromUtf8(GetParam());
    const QString nome = Arquivo(QStringLiteral("a.zip"), 120'000);
    Enviar({nome});
    EXPECT_EQ(FErro, QString());
    const auto mensagens = FServidor.Mensagens();
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_EQ(mensagens[0].Anexos.keys(), QStringList{nome});
    EXPECT_EQ(ArquivosLocais(), QStringList{nome});
}

// The empty text, "0" and "nada" read as 0 and "-1" is negative, so none of them splits. 120000 is
// exactly the size of the archive and 5000000 is above it, so one message is enough there too.
INSTANTIATE_TEST_SUITE_P(SplitValues, EmailWithoutSplitting,
                         ::testing::Values("", "0", "-1", "nada", "120000", "5000000"));

TEST_F(EmailToALocalServer, SplitsIntoNumberedPiecesOnePerMessage) {
    IniciarServidor();
    LocalFixo local(PtBr);
    // 25,000,000 bytes cut at 10,000,000 give two full pieces and a last one of 5,000,000.
    FConfig.DividirAnexo = QStringLiteral("10000000");
    const QString nome = Arquivo(QStringLiteral("grande.zip"), 25'000'000, 5);
    Enviar({nome});

    EXPECT_EQ(FErro, QString());
    const auto mensagens = FServidor.Mensagens();
    ASSERT_EQ(mensagens.size(), 3);
    // The pieces are joined in the order the messages arrived, so the comparison at the end proves
    // both their content and their order.
    QByteArray juntado;
    const QList<qint64> tamanhos{10'000'000, 10'000'000, 5'000'000};
    for (int i = 0; i < 3; ++i) {
        const QString peca = nome + QStringLiteral(".00%1").arg(i + 1);
        ASSERT_EQ(mensagens[i].Anexos.keys(), QStringList{peca});
        const QByteArray dados = tnt::LerArquivo(mensagens[i].Anexos.value(peca));
        EXPECT_EQ(dados.size(), tamanhos[i]);
        juntado += dados;
        // The subject carries the name of the archive, not of the piece.
        EXPECT_EQ(mensagens[i].Assunto, QStringLiteral("tornivo grande.zip"));
        // Count and total describe the whole archive in each of the three messages, so whoever
        // gets one knows how many to expect.
        EXPECT_TRUE(
            QString::fromUtf8(mensagens[i].Corpo)
                .endsWith(QStringLiteral("\r\n\r\nQuant de anexos: 3 Tamanho Total: 25.000.000 b")))
            << mensagens[i].Corpo.right(80).toStdString();
    }
    EXPECT_TRUE(tnt::MesmoConteudo(juntado, Local(nome)));
    EXPECT_EQ(ArquivosLocais(), QStringList{nome}) << "pieces deleted, archive kept";
    // A single AUTH in the log means the three messages shared one login.
    EXPECT_EQ(FServidor.Log().filter(QStringLiteral("AUTH")).size(), 1)
        << "one session per archive";
}

TEST_F(EmailToALocalServer, TwoAddressesTheSenderIsTheFirst) {
    IniciarServidor();
    FConfig.Emails = QStringLiteral("primeiro@a.com.br;segundo@b.com.br");
    Enviar({Arquivo(QStringLiteral("a.zip"), 1000)});
    EXPECT_EQ(FErro, QString());
    const auto mensagens = FServidor.Mensagens();
    ASSERT_EQ(mensagens.size(), 1);
    // The first address is the sender and stays among the recipients as well.
    EXPECT_EQ(mensagens[0].De, QStringLiteral("primeiro@a.com.br"));
    EXPECT_THAT(mensagens[0].Para, ElementsAre(QStringLiteral("primeiro@a.com.br"),
                                               QStringLiteral("segundo@b.com.br")));
    EXPECT_THAT(mensagens[0].CabecalhoPara.toStdString(), HasSubstr("segundo@b.com.br"));
    EXPECT_EQ(mensagens[0].CabecalhoDe, QStringLiteral("primeiro@a.com.br"));
}

TEST_F(EmailToALocalServer, EachArchiveInItsOwnMessageAndOneFailureDoesNotStopAnother) {
    IniciarServidor();
    const QString segundo = Arquivo(QStringLiteral("b.zip"), 2000);
    // The missing archive goes first, so the arrival of the second proves that the loop carried on
    // after a failure.
    Enviar({QStringLiteral("falta.zip"), segundo});

    EXPECT_TRUE(
        FErro.startsWith(QStringLiteral("Email: falta.zip Não foi possível abrir o arquivo")))
        << FErro.toStdString();
    // No CRLF means a single line: the archive that was sent added nothing to the report.
    EXPECT_FALSE(FErro.contains(QStringLiteral("\r\n")));
    const auto mensagens = FServidor.Mensagens();
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_EQ(mensagens[0].Anexos.keys(), QStringList{segundo});
}

TEST_F(EmailToALocalServer, RefusedAuthentication) {
    IniciarServidor();
    // Set after the server started, which had just filled in the right password.
    FConfig.Senha = QStringLiteral("senha-errada");
    Enviar({Arquivo(QStringLiteral("a.zip"), 1000), Arquivo(QStringLiteral("b.zip"), 1000)});
    const QStringList linhas = FErro.split(QStringLiteral("\r\n"));
    ASSERT_EQ(linhas.size(), 2) << FErro.toStdString();
    EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("Email: a.zip Usuário ou senha recusados")))
        << FErro.toStdString();
    EXPECT_TRUE(linhas[1].startsWith(QStringLiteral("Email: b.zip ")))
        << "the next archive is tried";
    // The check inside Enviar looks for the server's own password; the wrong one used here needs
    // its own check.
    EXPECT_FALSE(FErro.contains(QStringLiteral("senha-errada")));
    EXPECT_TRUE(FServidor.Mensagens().isEmpty());
}

TEST_F(EmailToALocalServer, WithoutUserDoesNotAuthenticate) {
    tnt::TServidorSMTP::TOpcoes opcoes;
    opcoes.SemAutenticacao = true;
    IniciarServidor(opcoes);
    // The empty user is what turns authentication off; the password is still filled in and must
    // not matter.
    FConfig.Usuario.clear();
    Enviar({Arquivo(QStringLiteral("a.zip"), 1000)});
    EXPECT_EQ(FErro, QString());
    const auto mensagens = FServidor.Mensagens();
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_EQ(mensagens[0].Mecanismo, QString());
}

TEST_F(EmailToALocalServer, FailureAfterThePiecesRemovesThemAndKeepsTheArchive) {
    tnt::TServidorSMTP::TOpcoes opcoes;
    // One of the two recipients is refused, and the message must then reach neither: a partial
    // delivery would look like a success.
    opcoes.Recusar = {QStringLiteral("recusado@b.com.br")};
    IniciarServidor(opcoes);
    FConfig.Emails = QStringLiteral("backup@empresa.com.br;recusado@b.com.br");
    // 150,000 bytes cut at 65,536 make three pieces, the last of 18,928, so there is something to
    // clean up when the sending fails.
    FConfig.DividirAnexo = QStringLiteral("65536");
    const QString nome = Arquivo(QStringLiteral("a.zip"), 150'000);
    Enviar({nome});

    EXPECT_TRUE(FErro.startsWith(QStringLiteral("Email: a.zip "))) << FErro.toStdString();
    EXPECT_TRUE(FServidor.Mensagens().isEmpty());
    EXPECT_EQ(ArquivosLocais(), QStringList{nome});
}

// Split sizes that would fill the disk beside the archive and the mailbox:
// refused with a line before a piece is made or the server is reached.
TEST(DividirAnexo, LimitsOfTheSplitSize) {
    const qint64 k = 64 * 1024;
    struct Caso {
        qint64 tamanho;
        qint64 dividir;
        bool aceito;
    };
    // Zero and negative sizes pass because nothing is split. Below 64 KiB the size is refused even
    // for a tiny archive. 999 * k gives exactly 999 pieces and one byte more gives 1000, which is
    // refused, though at 1,000,000 the same archive needs just 66. The 5,000,000,000 case needs
    // 64-bit sizes and makes three.
    const Caso casos[] = {{1000, 0, true},
                          {1000, -5, true},
                          {1000, 1, false},
                          {1000, k - 1, false},
                          {1000, k, true},
                          {999 * k, k, true},
                          {999 * k + 1, k, false},
                          {5'000'000'000LL, 2'000'000'000, true},
                          {999 * k + 1, 1'000'000, true}};
    for (const Caso& c : casos) {
        EXPECT_EQ(
            tn::tornivo::ErroDividirAnexo(c.tamanho, QStringLiteral("a.zip"), c.dividir).isEmpty(),
            c.aceito)
            << c.tamanho << " / " << c.dividir;
    }
    EXPECT_EQ(tn::tornivo::ErroDividirAnexo(999 * k + 1, QStringLiteral("a.zip"), k),
              QStringLiteral("\"Dividir Anexo (b)\" = 65536 daria 1000 partes de a.zip, mais que o "
                             "máximo de 999; o arquivo não foi enviado por email."));
}

TEST_F(EmailToALocalServer, SplitSizeBelowTheMinimumIsRefusedBeforeAnything) {
    IniciarServidor();
    FConfig.DividirAnexo = QStringLiteral("1");
    // Created in alphabetical order, so the list can be compared directly with the sorted contents
    // of the folder.
    const QStringList nomes{Arquivo(QStringLiteral("a.zip"), 243'000),
                            Arquivo(QStringLiteral("b.zip"), 1000)};
    Enviar(nomes);

    // A size below the minimum is wrong for all archives alike, so there is one line for the whole
    // mailing, with no archive name in front.
    EXPECT_EQ(FErro, QStringLiteral("Email: \"Dividir Anexo (b)\" = 1 é menor que o mínimo de "
                                    "65536 b (64 KiB); nada foi enviado por email."));
    EXPECT_EQ(ArquivosLocais(), nomes);
    // An empty log shows that the refusal came before any conversation with the server.
    EXPECT_TRUE(FServidor.Log().isEmpty());
}

TEST_F(EmailToALocalServer, MoreThan999PiecesRefusesThatArchiveOnly) {
    IniciarServidor();
    FConfig.DividirAnexo = QStringLiteral("65536");
    // Sparse: its size is all that matters, nothing of it is read.
    QFile grande(FLocais.Arquivo(QStringLiteral("grande.zip")));
    ASSERT_TRUE(grande.open(QIODevice::WriteOnly));
    // One byte above 999 full pieces, the smallest size that needs 1000.
    ASSERT_TRUE(grande.resize(999LL * 65536 + 1));
    grande.close();
    const QString pequeno = Arquivo(QStringLiteral("pequeno.zip"), 1000);
    Enviar({QStringLiteral("grande.zip"), pequeno});

    // The name appears twice: the mailing puts it in front of the line and the text from
    // ErroDividirAnexo has it again.
    EXPECT_EQ(FErro, QStringLiteral("Email: grande.zip \"Dividir Anexo (b)\" = 65536 daria 1000 "
                                    "partes de grande.zip, mais que o máximo de 999; o arquivo "
                                    "não foi enviado por email."));
    ASSERT_EQ(FServidor.Mensagens().size(), 1);
    EXPECT_EQ(FServidor.Mensagens()[0].Anexos.keys(), QStringList{pequeno});
    EXPECT_EQ(ArquivosLocais(), (QStringList{QStringLiteral("grande.zip"), pequeno}));
}

// Pieces are cut into a private folder beside the archive: a link planted
// at a piece's name in a shared folder is never reached, and the folder a
// killed mailing of the same archive left is removed (a live run's stays).
TEST_F(EmailToALocalServer, PiecesLiveInAPrivateFolderThatGoesAfterwards) {
    IniciarServidor();
    FConfig.DividirAnexo = QStringLiteral("65536");
    const QString nome = Arquivo(QStringLiteral("a.zip"), 150'000);
    tnt::PastaTemporaria outra;
    // The target lies in another folder with known content, so a write that followed the link
    // would be noticed.
    const QString alvo = outra.Escrever(QStringLiteral("segredo"), "de root");
    const QString link = nome + QStringLiteral(".002");
    ASSERT_TRUE(QFile::link(alvo, FLocais.Arquivo(link)));
    // The number in the name is a process id, here far above what Linux hands out, so no running
    // process can own the folder.
    const QString morta = nome + QStringLiteral(".999999999-0123abcd.parcial");
    // Carries the id of this very process, which is alive, so the folder must be taken as
    // belonging to a run in progress.
    const QString viva =
        nome + QStringLiteral(".%1-0123abcd.parcial").arg(QCoreApplication::applicationPid());
    FLocais.Escrever(morta + QStringLiteral("/a.zip.001"), "velho");
    FLocais.Escrever(viva + QStringLiteral("/a.zip.001"), "de outra execução");
    Enviar({nome});

    EXPECT_EQ(FErro, QString());
    const auto mensagens = FServidor.Mensagens();
    // 150,000 bytes at 65,536 per piece, so the second piece has the very name the link occupies.
    ASSERT_EQ(mensagens.size(), 3);
    QByteArray juntado;
    for (int i = 0; i < 3; ++i) {
        const QString peca = nome + QStringLiteral(".00%1").arg(i + 1);
        ASSERT_EQ(mensagens[i].Anexos.keys(), QStringList{peca});
        juntado += tnt::LerArquivo(mensagens[i].Anexos.value(peca));
    }
    EXPECT_TRUE(tnt::MesmoConteudo(juntado, Local(nome)));
    EXPECT_EQ(tnt::LerArquivo(alvo), QByteArray("de root"));
    EXPECT_TRUE(QFileInfo(FLocais.Arquivo(link)).isSymLink());
    // The dead folder and the mailing's own are gone; the archive, the link and the live folder
    // stay. The link sorts before the live folder because its suffix starts with 0 and a process
    // id does not.
    EXPECT_EQ(ArquivosLocais(), (QStringList{nome, link, viva}));
}

TEST_F(EmailToALocalServer, EmptyAddressFieldNeitherSendsNorConnects) {
    IniciarServidor();
    // Without an address the mailing counts as switched off: no error and no connection.
    FConfig.Emails.clear();
    Enviar({Arquivo(QStringLiteral("a.zip"), 1000)});
    EXPECT_EQ(FErro, QString());
    EXPECT_TRUE(FServidor.Mensagens().isEmpty());
    EXPECT_TRUE(FServidor.Log().isEmpty());
}

TEST_F(EmailToALocalServer, PortRules) {
    IniciarServidor();
    // Read before the server stops. The port reaches the mailing inside FConfig.Host, the one
    // field the fixture fills with the server's address.
    const int porta = FServidor.Porta();
    FServidor.Parar();
    Enviar({Arquivo(QStringLiteral("a.zip"), 1000)});
    EXPECT_TRUE(
        FErro.startsWith(QStringLiteral("Email: a.zip Não foi possível conectar ao servidor")))
        << FErro.toStdString();
    EXPECT_THAT(FErro.toStdString(), HasSubstr("port " + std::to_string(porta)));

    // If something on this machine accepts connections on port 25 the mailing would not fail to
    // connect, so this half is left out.
    if (!tnt::PortaAceita(25)) {
        // Enviar would otherwise put the first failure back into the report.
        FErro.clear();
        // A host without a port must fall back to 25, which the connection error then shows.
        FConfig.Host = QStringLiteral("127.0.0.1");
        Enviar({QStringLiteral("a.zip")});
        EXPECT_THAT(FErro.toStdString(), HasSubstr("port 25"));
    }
}

TEST_F(EmailToALocalServer, CancelStopsTheMessageAndTheRest) {
    IniciarServidor();
    // Cancels from the progress callback after the first million of 20,000,000 bytes, so the
    // message is cut halfway and not before it starts.
    FAoProgresso = [&](qint64 n) {
        if (n > 1'000'000) {
            FCtx.cancelamento.Cancelar();
        }
    };
    Enviar({Arquivo(QStringLiteral("a.zip"), 20'000'000), Arquivo(QStringLiteral("b.zip"), 1000)});
    // Comparing the whole text also proves that b.zip, which came after the cancel, got no line of
    // its own.
    EXPECT_EQ(FErro, QStringLiteral("Email: a.zip Envio cancelado pelo usuário."));
    EXPECT_TRUE(FServidor.Mensagens().isEmpty());
}

// A server that stops reading after DATA ends each archive's mailing with a
// line instead of holding the run; the next archive is still tried.
TEST_F(EmailToALocalServer, ServerThatStopsAfterDataEndsEachArchiveWithALine) {
    tnt::TServidorSMTP::TOpcoes opcoes;
    opcoes.PararAposData = true;
    IniciarServidor(opcoes);
    // Set just before the mailing, which reads it in this same process.
    qputenv("TN_TESTE_JANELA_PARADA", "2");
    // More than the socket buffers hold, and a small one that fits them.
    Enviar({Arquivo(QStringLiteral("a.zip"), 20'000'000), Arquivo(QStringLiteral("b.zip"), 1000)});
    // Removed before the first ASSERT, since a failure there would leave the method and pass the
    // variable on to later tests.
    qunsetenv("TN_TESTE_JANELA_PARADA");

    const QStringList linhas = FErro.split(QStringLiteral("\r\n"));
    ASSERT_EQ(linhas.size(), 2) << FErro.toStdString();
    EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("Email: a.zip O servidor parou de responder")))
        << FErro.toStdString();
    EXPECT_TRUE(linhas[1].startsWith(QStringLiteral("Email: b.zip O servidor parou de responder")))
        << FErro.toStdString();
    // Two stops in the log mean that b.zip really got as far as DATA and did not just inherit the
    // failure of a.zip.
    EXPECT_EQ(FServidor.Log().filter(QStringLiteral("DATA parado")).size(), 2);
}

// ---- STARTTLS -------------------------------------------------------------

class EmailOverTls : public EmailToALocalServer {
protected:
    // A skip or fatal failure in the base method returns from that method alone, so it is tested
    // here before going on to make the certificate.
    void SetUp() override {
        EmailToALocalServer::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        TN_REQUIRE(FCertificado.Gerar(), "openssl cannot make a certificate");
    }
    // Leaves CaminhoCA empty on purpose: each test decides whether the client can confirm the
    // certificate.
    void IniciarComTLS() {
        tnt::TServidorSMTP::TOpcoes opcoes;
        opcoes.Certificado = FCertificado.Certificado();
        opcoes.Chave = FCertificado.Chave();
        IniciarServidor(opcoes);
        FConfig.UsarTLS = true;
    }
    tnt::TCertificadoTeste FCertificado;
};

TEST_F(EmailOverTls, SendsWithATrustedCertificate) {
    IniciarComTLS();
    // The server's certificate serves as its own authority, which lets the client confirm it
    // without touching the system's list.
    FConfig.CaminhoCA = FCertificado.Certificado();
    Enviar({Arquivo(QStringLiteral("s.zip"), 50'000)});
    EXPECT_EQ(FErro, QString());
    const auto mensagens = FServidor.Mensagens();
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_TRUE(mensagens[0].TLS);
    EXPECT_EQ(mensagens[0].Mecanismo, QStringLiteral("LOGIN"));
}

TEST_F(EmailOverTls, UnconfirmedCertificateDoesNotAuthenticate) {
    IniciarComTLS();
    // CaminhoCA was not set, so nothing vouches for the test certificate.
    Enviar({Arquivo(QStringLiteral("s.zip"), 50'000)});
    EXPECT_TRUE(FErro.startsWith(
        QStringLiteral("Email: s.zip O certificado do servidor não foi confirmado")))
        << FErro.toStdString();
    // No AUTH in the log: the mailing gave up before user and password were sent.
    EXPECT_TRUE(FServidor.Log().filter(QStringLiteral("AUTH")).isEmpty());
    EXPECT_TRUE(FServidor.Mensagens().isEmpty());
}

TEST_F(EmailOverTls, ServerWithoutStartTlsDoesNotFallBackToPlainText) {
    // Started without a certificate, so this server has no TLS to offer although the client
    // demands it.
    IniciarServidor();
    FConfig.UsarTLS = true;
    FConfig.CaminhoCA = FCertificado.Certificado();
    Enviar({Arquivo(QStringLiteral("s.zip"), 50'000)});
    EXPECT_TRUE(FErro.startsWith(QStringLiteral("Email: s.zip O servidor não aceitou TLS")))
        << FErro.toStdString();
    // Going on in plain text would show up here as an AUTH and would have exposed the password.
    EXPECT_TRUE(FServidor.Log().filter(QStringLiteral("AUTH")).isEmpty());
    EXPECT_TRUE(FServidor.Mensagens().isEmpty());
}

} // namespace
