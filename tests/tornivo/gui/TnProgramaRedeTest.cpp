// The tornivo program as cron starts it, against real FTP and SMTP servers on
// loopback that misbehave: a run killed in the middle of an upload, servers
// that stop responding. What is on the server under an archive's name is a
// whole archive, and every run ends by itself with its summary and its log.

#include "fixtures/LeitoresZip.h"
#include "fixtures/ServidorFTP.h"
#include "fixtures/ServidorSMTP.h"
#include "fixtures/TestEnv.h"
#include "tornivo/core/DadosTeste.h"
#include "tornivo/core/inicio/ParametrosTarefa.h"
#include "tornivo/core/trabalho/TnConfiguracao.h"
#include "tornivo/core/trabalho/TnTrabalho.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using tn::tornivo::TnTrabalho;

struct ProgramaEntrega : ::testing::Test {
    void SetUp() override {
        // Noise: the archive is as large as its source, so the upload takes
        // long enough at the server's pace to be killed in the middle.
        pasta.Escrever(QStringLiteral("dados/ruido.bin"), tnt::DadosAleatorios(3'000'000, 17));
        job = pasta.Caminho() + QStringLiteral("/noite.tnv");
        t = TnTrabalho::Padrao();
        t.MemoBackup = pasta.Caminho() + QStringLiteral("/dados/");
        t.EditDestino = pasta.Caminho() + QStringLiteral("/bk/");
    }

    void IniciarFTP(const tnt::TServidorFTP::TOpcoes& opcoes) {
        ASSERT_TRUE(ftp.Iniciar(opcoes)) << ftp.Motivo().toStdString();
        t.CheckBoxCopiarServidor = true;
        t.CheckBoxModoPassivo = true;
        t.EditHost = ftp.Host();
        t.EditUsuario = ftp.Usuario();
        t.EditSenhaServidor = ftp.Senha();
        t.EditDiretorio = QStringLiteral("noite");
    }

    void Iniciar(QProcess& p, const QList<QPair<QString, QString>>& ambiente = {}) {
        tn::tornivo::GravarConfiguracao(job, t);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        for (const auto& [nome, valor] : ambiente) {
            env.insert(nome, valor);
        }
        p.setProcessEnvironment(env);
        // As the scheduled line does: the run writes into its job's log.
        p.setStandardOutputFile(log, QIODevice::Append);
        p.setStandardErrorFile(log, QIODevice::Append);
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(QStringLiteral(TN_TORNIVO_EXE), {job, QStringLiteral("/auto")});
        ASSERT_TRUE(p.waitForStarted());
    }

    QString Log() const { return QString::fromUtf8(tnt::LerArquivo(log)); }
    QStringList NoServidor() const {
        return QDir(ftp.Raiz() + QStringLiteral("/noite")).entryList(QDir::Files, QDir::Name);
    }

    tnt::PastaTemporaria pasta;
    tnt::TServidorFTP ftp;
    QString job;
    QString log = pasta.Arquivo(QStringLiteral("noite.log"));
    TnTrabalho t;
};

TEST_F(ProgramaEntrega, AKilledUploadLeavesOnlyItsTemporaryWhichTheNextRunRemoves) {
    TN_REQUIRE(tnt::TServidorFTP::Disponivel(), "python3-pyftpdlib is not installed");
    tnt::TServidorFTP::TOpcoes lento;
    lento.Lento = 200'000;
    IniciarFTP(lento);
    QProcess p;
    Iniciar(p);
    // Kill it once a good part of the archive is on the server.
    bool matou = false;
    for (int i = 0; i < 600 && !matou && p.state() == QProcess::Running; ++i) {
        for (const QString& n : NoServidor()) {
            if (QFileInfo(ftp.Raiz() + QStringLiteral("/noite/") + n).size() > 500'000) {
                ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
                matou = true;
            }
        }
        QThread::msleep(100);
    }
    ASSERT_TRUE(matou) << Log().toStdString();
    p.waitForFinished();
    const QStringList deixados = NoServidor();
    ASSERT_EQ(deixados.size(), 1) << Log().toStdString();
    EXPECT_TRUE(deixados[0].endsWith(QStringLiteral(".parcial"))) << deixados[0].toStdString();

    ASSERT_TRUE(ftp.Reiniciar({})) << ftp.Motivo().toStdString();
    QProcess segunda;
    Iniciar(segunda);
    ASSERT_TRUE(segunda.waitForFinished(120000)) << Log().toStdString();
    EXPECT_EQ(segunda.exitCode(), 0) << Log().toStdString();
    const QStringList depois = NoServidor();
    ASSERT_EQ(depois.size(), 1) << Log().toStdString();
    EXPECT_TRUE(depois[0].endsWith(QStringLiteral(".zip"))) << depois[0].toStdString();
    const tnt::SaidaLeitor teste =
        tnt::TestarUnzip(ftp.Raiz() + QStringLiteral("/noite/") + depois[0]);
    EXPECT_EQ(teste.codigo, 0) << teste.texto.toStdString();
    EXPECT_TRUE(Log().contains(
        QStringLiteral("FTP: removido o envio incompleto de uma execução anterior: ") +
        deixados[0]))
        << Log().toStdString();
}

// Servers that stop responding (after STOR, after DATA) cost the run one
// window each, then it writes its lines, its summary and its log's closing
// line, and exits with the code of a run with errors.
TEST_F(ProgramaEntrega, StalledServersEndTheirStepsAndTheRunGoesToItsEnd) {
    TN_REQUIRE(tnt::TServidorFTP::Disponivel(), "python3-pyftpdlib is not installed");
    TN_REQUIRE(tnt::TServidorSMTP::Disponivel(), "python3-aiosmtpd is not installed");
    tnt::TServidorFTP::TOpcoes parado;
    parado.Parar = QStringLiteral("stor");
    IniciarFTP(parado);
    tnt::TServidorSMTP smtp;
    tnt::TServidorSMTP::TOpcoes smtpParado;
    smtpParado.PararAposData = true;
    ASSERT_TRUE(smtp.Iniciar(smtpParado)) << smtp.Motivo().toStdString();
    t.CheckBoxEnviarEmail = true;
    t.EditEmailHost = smtp.Host();
    t.EditEmailUsuario = smtp.Usuario();
    t.EditEmailSenha = smtp.Senha();
    t.EditEmails = QStringLiteral("backup@empresa.com.br");

    QProcess p;
    Iniciar(p, {{QStringLiteral("TN_TESTE_JANELA_PARADA"), QStringLiteral("3")}});
    // Far more than the run needs; a run that hangs is killed and fails here.
    const bool terminou = p.waitForFinished(170000);
    if (!terminou) {
        p.kill();
        p.waitForFinished();
    }
    ASSERT_TRUE(terminou) << Log().toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1) << Log().toStdString();
    const QString texto = Log();
    for (const char* linha : {"FTP: ", "Email: "}) {
        EXPECT_TRUE(texto.contains(
            QRegularExpression(QLatin1String(linha) + QStringLiteral("\\S+\\.zip O servidor "
                                                                     "parou de responder"))))
            << linha << texto.toStdString();
    }
    EXPECT_TRUE(texto.contains(QStringLiteral("Backup Finalizado!"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Tornivo: fim, código 1"))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(ftp.Senha())) << texto.toStdString();
    EXPECT_FALSE(texto.contains(smtp.Senha())) << texto.toStdString();
    // Nothing under the archive's name: the server never confirmed it.
    for (const QString& n : NoServidor()) {
        EXPECT_FALSE(n.endsWith(QStringLiteral(".zip"))) << n.toStdString();
    }
}

// "Dividir Anexo (b)" = 1 once made a quarter of a million one-byte pieces
// beside the archive; a mailing that failed left its pieces there, a second
// copy of the archive every night.
TEST_F(ProgramaEntrega, MailingLeavesNoPiecesAndRefusesTinyPieces) {
    TN_REQUIRE(tnt::TServidorSMTP::Disponivel(), "python3-aiosmtpd is not installed");
    tnt::TServidorSMTP smtp;
    tnt::TServidorSMTP::TOpcoes opcoes;
    opcoes.Recusar = {QStringLiteral("recusado@empresa.com.br")};
    ASSERT_TRUE(smtp.Iniciar(opcoes)) << smtp.Motivo().toStdString();
    t.CheckBoxEnviarEmail = true;
    t.EditEmailHost = smtp.Host();
    t.EditEmailUsuario = smtp.Usuario();
    t.EditEmailSenha = smtp.Senha();
    struct Caso {
        const char* dividir;
        const char* emails;
        const char* linha;
    };
    const Caso casos[] = {
        {"1", "backup@empresa.com.br", "Email: \"Dividir Anexo (b)\" = 1 é menor que o mínimo"},
        {"1000000", "backup@empresa.com.br;recusado@empresa.com.br", "Email: "},
    };
    for (const Caso& c : casos) {
        t.EditDivdirAnexo = QString::fromLatin1(c.dividir);
        t.EditEmails = QString::fromLatin1(c.emails);
        QProcess p;
        Iniciar(p);
        ASSERT_TRUE(p.waitForFinished(120000)) << Log().toStdString();
        EXPECT_EQ(p.exitCode(), 1) << Log().toStdString();
        EXPECT_TRUE(Log().contains(QString::fromUtf8(c.linha))) << Log().toStdString();
        // Pieces or their folder would show beside the archive; the dump
        // folder is the run's own.
        QStringList locais = QDir(pasta.Caminho() + QStringLiteral("/bk"))
                                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        locais.removeAll(QStringLiteral("Firebird"));
        ASSERT_EQ(locais.size(), 1) << locais.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(locais[0].endsWith(QStringLiteral(".zip"))) << locais[0].toStdString();
    }
    EXPECT_TRUE(smtp.Mensagens().isEmpty());
}

} // namespace
