/*
 * Sends archives with EnviarS3 to a real s3rver process on this machine and compares what landed
 * on the server's disk with the source file by MD5. The fixture starts the server, writes archives
 * into a temporary folder and builds a configuration that points at the server. A test then passes
 * bare file names to EnviarS3 and reads the outcome from the shared context: error lines, status
 * lines, notes and progress. Some tests put a cutting proxy in the path, capture the log, or run
 * the upload in a forked child that gets killed. Multipart tests also check that the server holds
 * no open upload beyond those the test expects.
 */
#include "tornivo/core/entrega/EnviarS3.h"

#include "fixtures/ServidorS3.h"
#include "fixtures/TestEnv.h"
#include "fixtures/TnCapturaLog.h"
#include "tornivo/core/HostTeste.h"
#include "tornivo/core/entrega/TnPendentesS3.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

namespace {

using ::testing::HasSubstr;
using tn::tornivo::TnConfigS3;

constexpr qint64 MiB = 1024 * 1024;

// Hex MD5, fed from the open file so that even the archive of 1.5 GiB is not held in memory whole.
// A file that cannot be opened gives an empty array, which cannot equal a 32-digit digest, so a
// missing object fails the comparison with a source that was read.
QByteArray Md5Arquivo(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(&f);
    return h.result().toHex();
}

// Bytes that differ along the file, so that a part sent twice or out of
// place changes the object.
QByteArray Dados(qint64 tamanho, int semente) {
    QByteArray d(static_cast<qsizetype>(tamanho), Qt::Uninitialized);
    // The state of this xorshift generator must not start at zero, or every byte would be zero.
    // The sum wraps at 2^32, so only the seed 1831433054 would do that; the tests use small ones.
    // The same seed gives the same bytes on each run.
    quint32 x = 2463534242u + static_cast<quint32>(semente);
    for (qsizetype i = 0; i < d.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Keeps the low 8 bits of the 32-bit state.
        d[i] = static_cast<char>(x);
    }
    return d;
}

// Gives each test its own server, archive folder and context. Tests that need several independent
// outcomes make further contexts and copy only FDirDestino into them.
class EnviarS3Real : public ::testing::Test {
protected:
    // The server has to be running before Config() or Objeto() is used, because both ask it for
    // its endpoint, keys or folder. FDirDestino is where EnviarS3 finds the bare names it is
    // given.
    void SetUp() override {
        TN_REQUIRE(tnt::TServidorS3::Disponivel(),
                   "s3rver not installed (scripts/setup.sh installs it)");
        TN_REQUIRE(servidor.Iniciar(), servidor.Motivo().toStdString());
        c.contexto.FDirDestino = local.Caminho() + QLatin1Char('/');
    }

    // A configuration that should succeed; tests change single fields of the copy they get. With
    // path style the bucket is part of the URL path, as in /backups/loja1/l.zip. ArquivoTrabalho
    // is not set here, so tests about the record of open uploads set it themselves.
    TnConfigS3 Config() const {
        TnConfigS3 config;
        config.Endpoint = servidor.Endpoint();
        config.Bucket = QStringLiteral("backups");
        config.Prefixo = QStringLiteral("loja1");
        config.Chave = servidor.Chave();
        config.Segredo = servidor.Segredo();
        config.EstiloCaminho = true;
        return config;
    }

    // Small parts keep the multipart cases quick: 3 parts of 5 MiB.
    static TnConfigS3 EmPartes(TnConfigS3 config) {
        // Only archives above this limit are split, so a file of 1000 bytes still goes in one PUT
        // with these options. 12 MiB + 17 becomes parts of 5 MiB, 5 MiB and 2 MiB + 17. S3 takes
        // no part under 5 MiB except the last, so the sizes cannot shrink further.
        config.Opcoes.LimiteUnico = 5 * MiB;
        config.Opcoes.TamanhoParte = 5 * MiB;
        config.Opcoes.Paralelas = 2;
        return config;
    }

    // Returns the full path of the source, which the tests keep as the reference for the MD5
    // comparison.
    QString Arquivo(const QString& nome, qint64 tamanho, int semente = 1) {
        return local.Escrever(nome, Dados(tamanho, semente));
    }

    // Path of the stored object on the server's own disk, so checks do not pass through the client
    // under test. The key prefix is fixed at loja1/, which means a differently written prefix must
    // still end in that same key.
    QString Objeto(const QString& nome) const {
        return servidor.ArquivoObjeto(QStringLiteral("backups"), QStringLiteral("loja1/") + nome);
    }

    // Members are destroyed in reverse order: the context first, then the folder, and the server
    // last.
    tnt::TServidorS3 servidor;
    tnt::PastaTemporaria local;
    tnt::ContextoTeste c;
};

// The second file covers the smallest size with content, 1 byte, together with a blank and an
// accent in the name.
TEST_F(EnviarS3Real, SmallArchivesGoInOnePutAndAreConfirmed) {
    const QString a = Arquivo(QStringLiteral("2612210930.zip"), 300 * 1024);
    const QString b = Arquivo(QStringLiteral("2612210930 com espaço.zip"), 1);
    tn::tornivo::EnviarS3(
        {QStringLiteral("2612210930.zip"), QStringLiteral("2612210930 com espaço.zip")}, Config(),
        c.contexto);
    EXPECT_TRUE(c.erros.Vazio()) << c.erros.Texto().toStdString();
    EXPECT_EQ(Md5Arquivo(Objeto(QStringLiteral("2612210930.zip"))), Md5Arquivo(a));
    EXPECT_EQ(Md5Arquivo(Objeto(QStringLiteral("2612210930 com espaço.zip"))), Md5Arquivo(b));
    EXPECT_THAT(c.host.Estados.join('\n').toStdString(),
                HasSubstr("S3: 2612210930.zip conferido (tamanho e MD5)"));
    // Looks for a status entry that is exactly "S3"; the longer lines starting with "S3: " do not
    // satisfy it.
    EXPECT_TRUE(c.host.Estados.contains(QStringLiteral("S3")));
}

// The signed path of a name with "+", accents and blanks, in one PUT and in
// parts, under the prefix however it is written.
TEST_F(EnviarS3Real, NamesWithPlusAccentsAndBlanksAreSignedUnderAnyFormOfThePrefix) {
    const QString nome = QStringLiteral("2612210930 ação+cópia~(1).zip");
    const QString a = Arquivo(nome, 11 * MiB, 3);
    for (const QString& prefixo :
         {QStringLiteral("loja1"), QStringLiteral("loja1/"), QStringLiteral("/loja1//")}) {
        for (bool partes : {false, true}) {
            SCOPED_TRACE(prefixo.toStdString() + (partes ? " in parts" : " in one PUT"));
            // Each of the six passes writes the same key, so the object of the pass before must go
            // first, or it would satisfy the MD5 check even if nothing was sent.
            QFile::remove(Objeto(nome));
            TnConfigS3 config = Config();
            config.Prefixo = prefixo;
            // With the default options these 11 MiB go in one PUT; with EmPartes they go as 5 + 5
            // + 1 MiB.
            tn::tornivo::EnviarS3({nome}, partes ? EmPartes(config) : config, c.contexto);
            EXPECT_TRUE(c.erros.Vazio()) << c.erros.Texto().toStdString();
            EXPECT_EQ(Md5Arquivo(Objeto(nome)), Md5Arquivo(a));
        }
    }
    EXPECT_TRUE(servidor.UploadsGuardados(QStringLiteral("backups")).isEmpty());
}

// Here the bucket moves from the path into the host name, so the request goes to
// backups.s3.localhost.
TEST_F(EnviarS3Real, VirtualHostedAddressingReachesTheBucketByName) {
    const QString a = Arquivo(QStringLiteral("v.zip"), 64 * 1024);
    TnConfigS3 config = Config();
    config.EstiloCaminho = false;
    config.Endpoint = QStringLiteral("http://s3.localhost:%1").arg(servidor.Porta());
    // Has the form host:port:address and ties the bucket's host name to the loopback address, so
    // the test does not depend on DNS knowing it. The port must be the one in the endpoint.
    config.Resolver = {QStringLiteral("backups.s3.localhost:%1:127.0.0.1").arg(servidor.Porta())};
    tn::tornivo::EnviarS3({QStringLiteral("v.zip")}, config, c.contexto);
    EXPECT_TRUE(c.erros.Vazio()) << c.erros.Texto().toStdString();
    EXPECT_EQ(Md5Arquivo(Objeto(QStringLiteral("v.zip"))), Md5Arquivo(a));
}

TEST_F(EnviarS3Real, AWrongSecretOrAMissingBucketIsOneLineAndLeavesNothing) {
    Arquivo(QStringLiteral("a.zip"), 1000);
    struct Caso {
        const char* nome;
        std::function<void(TnConfigS3&)> mudar;
        const char* linha;
    };
    // Each case spoils one field of a working configuration, so the error can only come from that
    // field. The 403 texts stop before the closing bracket and leave open what follows the error
    // code.
    const QList<Caso> casos{
        {"wrong secret", [](TnConfigS3& k) { k.Segredo = QStringLiteral("outro-segredo"); },
         "S3: A chave secreta não confere: o servidor recusou a assinatura (HTTP 403 "
         "SignatureDoesNotMatch"},
        {"wrong key", [](TnConfigS3& k) { k.Chave = QStringLiteral("NINGUEM"); },
         "S3: A chave de acesso não existe no servidor (HTTP 403 InvalidAccessKeyId"},
        {"missing bucket", [](TnConfigS3& k) { k.Bucket = QStringLiteral("nao-existe"); },
         "S3: O bucket \"nao-existe\" não existe no servidor (HTTP 404)"},
    };
    for (const Caso& caso : casos) {
        // A new context for each case, so that the count of "S3: " below covers the error lines of
        // this case alone.
        tnt::ContextoTeste k;
        k.contexto.FDirDestino = c.contexto.FDirDestino;
        TnConfigS3 config = Config();
        caso.mudar(config);
        tn::tornivo::EnviarS3({QStringLiteral("a.zip")}, config, k.contexto);
        EXPECT_THAT(k.erros.Texto().toStdString(), HasSubstr(caso.linha)) << caso.nome;
        EXPECT_EQ(k.erros.Texto().count(QStringLiteral("S3: ")), 1) << caso.nome;
        EXPECT_FALSE(k.erros.Texto().contains(servidor.Segredo())) << caso.nome;
        EXPECT_FALSE(QFileInfo::exists(Objeto(QStringLiteral("a.zip")))) << caso.nome;
    }
    // The secret is refused by its signature on a request with a body too.
    tn::tornivo::TnConexaoS3 conexao = Config().Conexao();
    conexao.Segredo = QStringLiteral("outro-segredo");
    tn::tornivo::TnClienteS3 cliente(conexao);
    // Returning without an exception is recorded as a failure, and the exception has to carry the
    // message for a bad secret. ADD_FAILURE does not throw, so the handler cannot hide it.
    try {
        cliente.IniciarPartes(QStringLiteral("loja1/x.zip"));
        ADD_FAILURE() << "a wrong secret was taken";
    } catch (const tn::tornivo::TnErroS3& e) {
        EXPECT_THAT(e.Mensagem().toStdString(), HasSubstr("A chave secreta não confere"));
    }
}

TEST_F(EnviarS3Real, ALargeArchiveGoesInPartsAndNoUploadStaysOpen) {
    const QString a = Arquivo(QStringLiteral("g.zip"), 12 * MiB + 17);
    qint64 maximo = 0;
    qint64 ultimo = 0;
    // Keeps the largest total and the last position reported. Both must equal the file size, 12
    // MiB + 17, so progress has to end at the full size although two parts are sent at a time.
    c.host.AoProgresso = [&](qint64 p, qint64 m) {
        maximo = std::max(maximo, m);
        ultimo = p;
    };
    tn::tornivo::EnviarS3({QStringLiteral("g.zip")}, EmPartes(Config()), c.contexto);
    EXPECT_TRUE(c.erros.Vazio()) << c.erros.Texto().toStdString();
    EXPECT_EQ(Md5Arquivo(Objeto(QStringLiteral("g.zip"))), Md5Arquivo(a));
    EXPECT_EQ(maximo, 12 * MiB + 17);
    EXPECT_EQ(ultimo, 12 * MiB + 17);
    EXPECT_TRUE(servidor.UploadsGuardados(QStringLiteral("backups")).isEmpty());
    tn::tornivo::TnClienteS3 cliente(Config().Conexao());
    // Asks through the S3 API as well, since the check above looks only at the server's disk.
    EXPECT_TRUE(cliente.PartesPendentes(QStringLiteral("loja1/")).isEmpty());
}

TEST_F(EnviarS3Real, APartCutOnceIsSentAgainAndTheObjectIsWhole) {
    tnt::TProxyCorteS3 proxy;
    // The arguments are the server's port, the part to cut and how many times to cut it. Part 2 is
    // cut once, so its second try gets through.
    TN_REQUIRE(proxy.Iniciar(servidor.Porta(), 2, 1), proxy.Motivo().toStdString());
    const QString a = Arquivo(QStringLiteral("r.zip"), 14 * MiB, 7);
    TnConfigS3 config = EmPartes(Config());
    config.Endpoint = proxy.Endpoint();
    tn::tornivo::EnviarS3({QStringLiteral("r.zip")}, config, c.contexto);
    EXPECT_TRUE(c.erros.Vazio()) << c.erros.Texto().toStdString();
    EXPECT_EQ(proxy.Cortes(), 1);
    EXPECT_THAT(c.host.Estados.join('\n').toStdString(), HasSubstr("S3: parte 2 de 3 falhou"));
    EXPECT_EQ(Md5Arquivo(Objeto(QStringLiteral("r.zip"))), Md5Arquivo(a));
    EXPECT_TRUE(servidor.UploadsGuardados(QStringLiteral("backups")).isEmpty());
}

TEST_F(EnviarS3Real, APartCutOnEveryTryAbortsTheUploadAndLeavesNoParts) {
    tnt::TProxyCorteS3 proxy;
    // A count of 0 cuts part 2 on every try. The three cuts expected below are therefore the
    // number of tries a part gets before the upload is given up.
    TN_REQUIRE(proxy.Iniciar(servidor.Porta(), 2, 0), proxy.Motivo().toStdString());
    Arquivo(QStringLiteral("x.zip"), 14 * MiB);
    // Goes through the same proxy, but in one PUT, so it has no part 2 to be cut.
    Arquivo(QStringLiteral("y.zip"), 1000);
    TnConfigS3 config = EmPartes(Config());
    config.Endpoint = proxy.Endpoint();
    tn::tornivo::EnviarS3({QStringLiteral("x.zip"), QStringLiteral("y.zip")}, config, c.contexto);
    EXPECT_THAT(c.erros.Texto().toStdString(), HasSubstr("S3: x.zip Parte 2 de 3: "));
    EXPECT_EQ(c.erros.Texto().count(QStringLiteral("S3: ")), 1) << c.erros.Texto().toStdString();
    EXPECT_EQ(proxy.Cortes(), 3);
    EXPECT_FALSE(QFileInfo::exists(Objeto(QStringLiteral("x.zip"))));
    // The next archive still went.
    EXPECT_TRUE(QFileInfo::exists(Objeto(QStringLiteral("y.zip"))));
    EXPECT_TRUE(servidor.UploadsGuardados(QStringLiteral("backups")).isEmpty());
    tn::tornivo::TnClienteS3 cliente(Config().Conexao());
    EXPECT_TRUE(cliente.PartesPendentes(QString()).isEmpty());
}

TEST_F(EnviarS3Real, CancelBreaksOffAndAbortsTheUpload) {
    Arquivo(QStringLiteral("c.zip"), 20 * MiB);
    Arquivo(QStringLiteral("d.zip"), 1000);
    c.host.AoProgresso = [&](qint64 p, qint64) {
        // Cancels from within the transfer: 20 MiB makes four parts, and at just over 2 MiB most
        // of the archive is still unsent.
        if (p > 2 * MiB) {
            c.cancelamento.Cancelar();
        }
    };
    tn::tornivo::EnviarS3({QStringLiteral("c.zip"), QStringLiteral("d.zip")}, EmPartes(Config()),
                          c.contexto);
    // Compares the whole text, so d.zip must not add a line of its own. Unlike a failed part, a
    // cancel also stops the archives that follow.
    EXPECT_EQ(c.erros.Texto(), QStringLiteral("S3: c.zip Envio cancelado pelo usuário."));
    EXPECT_FALSE(QFileInfo::exists(Objeto(QStringLiteral("c.zip"))));
    EXPECT_FALSE(QFileInfo::exists(Objeto(QStringLiteral("d.zip"))));
    EXPECT_TRUE(servidor.UploadsGuardados(QStringLiteral("backups")).isEmpty());
}

TEST_F(EnviarS3Real, TheSecretAndTheSignatureNeverReachTheLog) {
    // Must exist before the first upload, with debug output switched on, so that the most detailed
    // lines are searched too.
    tnt::TnCapturaLog log(QStringLiteral("tornivo.entrega.debug=true"));
    Arquivo(QStringLiteral("l.zip"), 1000);
    tn::tornivo::EnviarS3({QStringLiteral("l.zip")}, Config(), c.contexto);
    TnConfigS3 errado = Config();
    errado.Segredo = QStringLiteral("segredo-errado-123");
    tn::tornivo::EnviarS3({QStringLiteral("l.zip")}, errado, c.contexto);
    const QString tudo = log.Linhas().join('\n');
    // Proves that requests were logged at all; without it the three checks below would pass on an
    // empty log.
    EXPECT_THAT(tudo.toStdString(), HasSubstr("PUT /backups/loja1/l.zip"));
    EXPECT_FALSE(tudo.contains(servidor.Segredo()));
    EXPECT_FALSE(tudo.contains(QStringLiteral("segredo-errado-123")));
    EXPECT_FALSE(tudo.contains(QStringLiteral("Signature=")));
}

TEST_F(EnviarS3Real, AnArchiveOfOneAndAHalfGigabytesGoesUpInPartsOf64MiB) {
    // Sparse, with a few written blocks so the parts differ; the server's
    // copy lives in its temporary folder and goes with it.
    const QString caminho = local.Arquivo(QStringLiteral("grande.7z"));
    // Uses the default options: 1536 MiB is 24 parts of 64 MiB, and the 12345 bytes left over make
    // a short 25th part.
    constexpr qint64 tamanho = 1536 * MiB + 12345;
    {
        // The inner block closes the file, which flushes its buffered writes before EnviarS3 reads
        // it.
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(tamanho));
        // Writes 16 blocks, at 0, 100 and so on up to 1500 MiB, each with its own seed; the rest
        // stays a hole that reads as zeros.
        for (qint64 pos = 0; pos < tamanho; pos += 100 * MiB) {
            ASSERT_TRUE(f.seek(pos));
            f.write(Dados(4096, static_cast<int>(pos / MiB)));
        }
    }
    tn::tornivo::EnviarS3({QStringLiteral("grande.7z")}, Config(), c.contexto);
    EXPECT_TRUE(c.erros.Vazio()) << c.erros.Texto().toStdString();
    const QString objeto = Objeto(QStringLiteral("grande.7z"));
    EXPECT_EQ(QFileInfo(objeto).size(), tamanho);
    EXPECT_EQ(Md5Arquivo(objeto), Md5Arquivo(caminho));
    EXPECT_TRUE(servidor.UploadsGuardados(QStringLiteral("backups")).isEmpty());
    QFile::remove(objeto);
    QFile::remove(caminho);
}

// A run killed with -9 during the parts cannot abort its upload; the next
// run of the job does, and only that one: an upload another program opened
// under the same prefix stays.
TEST_F(EnviarS3Real, AnUploadLeftOpenByAKilledRunIsAbortedByTheJobsNextRun) {
    tnt::PastaTemporaria pastaTrabalho;
    TnConfigS3 config = EmPartes(Config());
    config.ArquivoTrabalho = pastaTrabalho.Arquivo(QStringLiteral("loja.tnv"));
    // The record sits beside the job file and takes its base name: loja.tnv gives
    // loja.s3-pendentes.
    const tn::tornivo::TnPendentesS3 registro =
        tn::tornivo::TnPendentesS3::DoTrabalho(config.ArquivoTrabalho);
    EXPECT_EQ(registro.Caminho(), pastaTrabalho.Arquivo(QStringLiteral("loja.s3-pendentes")));

    tn::tornivo::TnClienteS3 cliente(config.Conexao());
    // Opened directly with the client, so it never enters the job's record. That is what must keep
    // it alive when the next run cleans up.
    const QByteArray alheio = cliente.IniciarPartes(QStringLiteral("loja1/alheio.7z"));

    // 1 GiB, sparse, in 5 MiB parts: the run is still sending when killed.
    const QString caminho = local.Arquivo(QStringLiteral("grande.7z"));
    {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(1024 * MiB));
        ASSERT_TRUE(f.seek(0));
        f.write(Dados(4096, 7));
    }
    const QString uploads = servidor.Pasta() + QStringLiteral("/backups/._S3rver_uploads");
    // Counts the files below the server's upload folder, 0 while the folder does not exist.
    auto partesGuardadas = [&] {
        int n = 0;
        for (QDirIterator it(uploads, QDir::Files, QDirIterator::Subdirectories); it.hasNext();
             it.next()) {
            ++n;
        }
        return n;
    };

    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    // The child has its own context and must leave through _exit: a normal return would run the
    // destructors of the inherited fixture and folders, which the parent still uses. Code 3 marks
    // a run that finished by itself.
    if (filho == 0) {
        tnt::ContextoTeste c2;
        c2.contexto.FDirDestino = c.contexto.FDirDestino;
        tn::tornivo::EnviarS3({QStringLiteral("grande.7z")}, config, c2.contexto);
        ::_exit(3);
    }
    // Once the record names the upload and a part of it is on the server.
    const QDeadlineTimer prazo(120000);
    // Killing earlier would leave nothing to clean up, so both conditions are needed. If the 120
    // seconds run out the test goes on, and the checks after the kill report what is missing.
    while (!prazo.hasExpired() &&
           (!QFileInfo::exists(registro.Caminho()) || partesGuardadas() < 1)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(filho, SIGKILL);
    int estado = 0;
    ::waitpid(filho, &estado, 0);
    // True only if a signal ended the child; a run that reached _exit(3) first would leave no
    // interrupted upload to test.
    ASSERT_TRUE(WIFSIGNALED(estado)) << "the run ended before the kill";

    const QList<tn::tornivo::TnPendenteS3> gravados = registro.Ler();
    ASSERT_EQ(gravados.size(), 1);
    EXPECT_EQ(gravados[0].Chave, QStringLiteral("loja1/grande.7z"));
    EXPECT_EQ(gravados[0].Bucket, QStringLiteral("backups"));
    EXPECT_EQ(gravados[0].Endpoint, servidor.Endpoint());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(registro.Caminho()).constData(), &st), 0);
    // The mask keeps the permission bits and drops the file type; only the owner may read or write
    // the record.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_FALSE(tnt::LerArquivo(registro.Caminho()).contains(servidor.Segredo().toUtf8()));
    // The two are the foreign upload and the one the killed run left open.
    ASSERT_EQ(cliente.PartesPendentes(QStringLiteral("loja1/")).size(), 2) << "the orphan";
    EXPECT_GE(partesGuardadas(), 1);

    // The next run of the job.
    Arquivo(QStringLiteral("pequeno.zip"), 1000);
    // Uses the same ArquivoTrabalho, which is how this run finds the entry of the killed one. Its
    // own archive is small, so it opens no multipart upload.
    tn::tornivo::EnviarS3({QStringLiteral("pequeno.zip")}, config, c.contexto);
    EXPECT_TRUE(c.erros.Vazio()) << c.erros.Texto().toStdString();
    EXPECT_EQ(c.contexto.Notas(),
              QStringList{QStringLiteral("S3: envio interrompido de loja1/grande.7z abortado")});
    // The empty prefix lists the whole bucket, so an upload left under another key would show up
    // too.
    const QList<tn::tornivo::TnEnvioPendenteS3> restam = cliente.PartesPendentes(QString());
    ASSERT_EQ(restam.size(), 1);
    EXPECT_EQ(restam[0].UploadId, alheio);
    // The record disappears with its last entry.
    EXPECT_FALSE(QFileInfo::exists(registro.Caminho()));
    EXPECT_TRUE(QFileInfo::exists(Objeto(QStringLiteral("pequeno.zip"))));

    // Nothing is left to abort on the run after.
    tnt::ContextoTeste c3;
    // A new context, because the notes in c still hold the abort reported by the run before.
    c3.contexto.FDirDestino = c.contexto.FDirDestino;
    tn::tornivo::EnviarS3({QStringLiteral("pequeno.zip")}, config, c3.contexto);
    EXPECT_TRUE(c3.erros.Vazio()) << c3.erros.Texto().toStdString();
    EXPECT_TRUE(c3.contexto.Notas().isEmpty());
    // The test opened this upload itself, so it also has to abort it.
    cliente.AbortarPartes(cliente.Sessao(), QStringLiteral("loja1/alheio.7z"), alheio);
    QFile::remove(caminho);
}

// The record: entries in and out, a link in its place is never followed, and
// a record that cannot be written is an error line while the upload goes on.
TEST_F(EnviarS3Real, TheRecordOfOpenUploadsIsNeverWrittenThroughALinkAndNeverStopsTheUpload) {
    tnt::PastaTemporaria pastaTrabalho;
    const tn::tornivo::TnPendentesS3 r(pastaTrabalho.Arquivo(QStringLiteral("j.s3-pendentes")));
    r.Acrescentar({QStringLiteral("e"), QStringLiteral("b"), QStringLiteral("k1"), "id1"});
    r.Acrescentar({QStringLiteral("e"), QStringLiteral("b"), QStringLiteral("k2"), "id2"});
    // Entries are removed by upload id, so the one for k2 has to survive.
    r.Remover("id1");
    ASSERT_EQ(r.Ler().size(), 1);
    EXPECT_EQ(r.Ler()[0].UploadId, QByteArray("id2"));
    r.Remover("id2");
    EXPECT_FALSE(QFileInfo::exists(r.Caminho()));

    // The link stands exactly where the record for loja.tnv belongs, and the known text of its
    // target shows whether something was written through it.
    const QString alvo = pastaTrabalho.Escrever(QStringLiteral("alheio"), "de outro\n");
    TnConfigS3 config = EmPartes(Config());
    config.ArquivoTrabalho = pastaTrabalho.Arquivo(QStringLiteral("loja.tnv"));
    ASSERT_TRUE(QFile::link(alvo, pastaTrabalho.Arquivo(QStringLiteral("loja.s3-pendentes"))));
    // Large enough for three parts, 5 + 5 + 2 MiB, since only a multipart upload has something to
    // record.
    const QString a = Arquivo(QStringLiteral("p.zip"), 12 * MiB);
    tn::tornivo::EnviarS3({QStringLiteral("p.zip")}, config, c.contexto);
    EXPECT_THAT(c.erros.Texto().toStdString(), HasSubstr("loja.s3-pendentes"));
    EXPECT_EQ(tnt::LerArquivo(alvo), QByteArray("de outro\n"));
    EXPECT_EQ(Md5Arquivo(Objeto(QStringLiteral("p.zip"))), Md5Arquivo(a));
    EXPECT_TRUE(servidor.UploadsGuardados(QStringLiteral("backups")).isEmpty());
}

} // namespace
