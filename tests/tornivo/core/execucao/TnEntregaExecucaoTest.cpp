// Delivery inside a run, against real servers on loopback: the job's FTP and
// e-mail pages reach the upload and the mail, their failures become lines,
// and a local archive that did not reach them is not deleted.

#include "fixtures/ServidorFTP.h"
#include "fixtures/ServidorS3.h"
#include "fixtures/ServidorSFTP.h"
#include "fixtures/ServidorSMTP.h"
#include "fixtures/TestEnv.h"
#include "tornivo/core/ExecucaoTeste.h"
#include "tornivo/core/PaginasTeste.h"
#include "tornivo/core/SftpTeste.h"
#include "tornivo/core/execucao/TnExecucao.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tn;
using namespace tn::tornivo;
using tnt::HostTeste;

namespace {

// The fixed moment written as YYMMDDHHNN: 21 12 31 15 30. The sources form one unnamed group, so
// no suffix follows.
const QString kNome = QStringLiteral("2112311530.zip");

struct DeliveryInTheRun : ::testing::Test {
    // Archives are named by this moment: 2021-12-31 15:30, 2112311530*.zip.
    tnt::TnDataHoraDeTeste relogio{tnt::MomentoFixo()};
    // Members are built in the order written here, so the host exists before the run that refers
    // to it.
    tnt::PastaTemporaria pasta;
    HostTeste host;
    TnExecucao run{host, tnt::EtapasTeste()};
    QString destino;
    TnTrabalho t;

    // Leaves a job with one source folder and one local destination and no delivery set up; each
    // test fills in only the page it is about.
    void SetUp() override {
        pasta.Escrever(QStringLiteral("dados/a.txt"), QByteArray(3000, 'a'));
        destino = pasta.Caminho() + QStringLiteral("/bk/");
        t = tnt::TrabalhoTeste({pasta.Caminho() + QStringLiteral("/dados/")}, {destino});
    }
};

TEST_F(DeliveryInTheRun, FtpPageUploadsTheArchivesAndAFailureKeepsThemLocal) {
    TN_REQUIRE(tnt::TServidorFTP::Disponivel(), "python3-pyftpdlib is not installed");
    tnt::TServidorFTP servidor;
    TN_REQUIRE(servidor.Iniciar(), servidor.Motivo().toStdString());
    // The backslash is deliberate: the upload must land in noite/diario, and the field is expected
    // back with a slash.
    tnt::PreencherFTP(t, servidor, QStringLiteral("noite\\diario"));
    // Asking for the deletion of local archives makes the outcome visible on disk: gone after a
    // delivery, still there after a failed one.
    t.CheckBoxDelLocal = true;
    ASSERT_EQ(run.Executar(t, false), TnResultadoExecucao::Sucesso) << run.Erro().toStdString();
    EXPECT_TRUE(tnt::ZipIntegro(servidor.Raiz() + QStringLiteral("/noite/diario/") + kNome));
    // Delivered: the local archive may go.
    EXPECT_FALSE(QFileInfo::exists(destino + kNome));
    // The folder field now has the separators it was used with.
    EXPECT_EQ(host.Campos.value(QStringLiteral("EditDiretorio")), QStringLiteral("noite/diario"));

    // Only the password changes. The clock stands still, so the second run makes an archive of the
    // same name, and the one found locally below is new, as the first was deleted.
    t.EditSenhaServidor = QStringLiteral("errada");
    ASSERT_EQ(run.Executar(t, false), TnResultadoExecucao::ComErros);
    EXPECT_TRUE(run.Erro().startsWith(QStringLiteral("FTP: "))) << run.Erro().toStdString();
    EXPECT_TRUE(tnt::ZipIntegro(destino + kNome));
    // Two lines are expected from one failure: the upload's own, which comes first, and the one
    // telling that the local archive was kept.
    EXPECT_TRUE(run.Erro().contains(QStringLiteral("Não Deletado: ") + destino + kNome));
}

TEST_F(DeliveryInTheRun, S3PageUploadsTheArchivesAndAFailureKeepsThemLocal) {
    TN_REQUIRE(tnt::TServidorS3::Disponivel(),
               "s3rver not installed (scripts/setup.sh installs it)");
    tnt::TServidorS3 servidor;
    TN_REQUIRE(servidor.Iniciar(), servidor.Motivo().toStdString());
    tnt::PreencherS3(t, servidor, QStringLiteral("loja1"));
    t.CheckBoxDelLocal = true;
    ASSERT_EQ(run.Executar(t, false), TnResultadoExecucao::Sucesso) << run.Erro().toStdString();
    // The folder of the page becomes the start of the object's key, "loja1/" plus the archive
    // name, inside the bucket "backups".
    EXPECT_TRUE(tnt::ZipIntegro(
        servidor.ArquivoObjeto(QStringLiteral("backups"), QStringLiteral("loja1/") + kNome)));
    EXPECT_TRUE(host.Etapas.join(' ').contains(QStringLiteral(" S3")))
        << host.Etapas.join(' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(destino + kNome));
    // Asserted because first() may not be called on an empty list.
    ASSERT_FALSE(run.Registro().Arquivos.isEmpty());
    EXPECT_TRUE(run.Registro().Arquivos.first().S3) << "the history says where it went";

    // A wrong secret makes the server refuse the upload while packing still works, so the failure
    // lies in the delivery alone.
    t.EditS3Segredo = QStringLiteral("errado");
    ASSERT_EQ(run.Executar(t, false), TnResultadoExecucao::ComErros);
    EXPECT_TRUE(run.Erro().startsWith(QStringLiteral("S3: "))) << run.Erro().toStdString();
    EXPECT_TRUE(tnt::ZipIntegro(destino + kNome));
    EXPECT_TRUE(run.Erro().contains(QStringLiteral("Não Deletado: ") + destino + kNome));
}

TEST_F(DeliveryInTheRun, SftpPageUploadsTheArchivesAndAFailureKeepsThemLocal) {
    TN_REQUIRE(tnt::TServidorSFTP::Disponivel(), "openssh-server is not installed");
    tnt::TServidorSFTP servidor;
    TN_REQUIRE(servidor.Iniciar(), servidor.Motivo().toStdString());
    // Built from the running server and the test's folder, it fills in the job's SFTP page.
    const tnt::SftpTeste sftp(servidor, pasta);
    sftp.Preencher(t, QStringLiteral("noite"));
    t.CheckBoxDelLocal = true;
    ASSERT_EQ(run.Executar(t, false), TnResultadoExecucao::Sucesso) << run.Erro().toStdString();
    // The upload is checked on the server's own disk, not by what the run says about itself.
    EXPECT_TRUE(tnt::ZipIntegro(servidor.Raiz() + QStringLiteral("/noite/") + kNome));
    EXPECT_FALSE(QFileInfo::exists(destino + kNome));

    ASSERT_FALSE(run.Registro().Arquivos.isEmpty());
    EXPECT_TRUE(run.Registro().Arquivos.first().Sftp) << "the history says where it went";

    // The login fails through the key here, where the FTP test uses a wrong password; what follows
    // must be the same.
    t.EditSftpChave = servidor.ChaveEstranha();
    ASSERT_EQ(run.Executar(t, false), TnResultadoExecucao::ComErros);
    EXPECT_TRUE(run.Erro().startsWith(QStringLiteral("SFTP: "))) << run.Erro().toStdString();
    EXPECT_TRUE(tnt::ZipIntegro(destino + kNome));
    EXPECT_TRUE(run.Erro().contains(QStringLiteral("Não Deletado: ") + destino + kNome));
}

TEST_F(DeliveryInTheRun, EmailPageMailsTheArchives) {
    TN_REQUIRE(tnt::TServidorSMTP::Disponivel(), "python3-aiosmtpd is not installed");
    tnt::TServidorSMTP servidor;
    TN_REQUIRE(servidor.Iniciar(), servidor.Motivo().toStdString());
    t.CheckBoxEnviarEmail = true;
    t.EditEmailHost = servidor.Host();
    t.EditEmailUsuario = servidor.Usuario();
    t.EditEmailSenha = servidor.Senha();
    // Two recipients in one field, parted by a semicolon.
    t.EditEmails = QStringLiteral("backup@exemplo.com.br;dono@exemplo.com.br");
    ASSERT_EQ(run.Executar(t, false), TnResultadoExecucao::Sucesso) << run.Erro().toStdString();
    const QList<tnt::TMensagemRecebida> recebidas = servidor.Mensagens();
    ASSERT_FALSE(recebidas.isEmpty());
    QStringList anexos;
    // The archives may be spread over several messages, so the attachment names are gathered from
    // all of them.
    for (const tnt::TMensagemRecebida& m : recebidas) {
        anexos += m.Anexos.keys();
        // The body tells the job's sources and destinations.
        EXPECT_TRUE(QString::fromUtf8(m.Corpo).contains(destino)) << m.Corpo.toStdString();
    }
    // The gathered list must be exactly one name: the archive was attached once, and nothing else
    // was sent with it.
    EXPECT_EQ(anexos, QStringList{kNome});
}

} // namespace
