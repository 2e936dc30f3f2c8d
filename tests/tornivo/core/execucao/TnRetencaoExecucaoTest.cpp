// Retention in whole runs of the real engine: real folders, a real FTP
// server, the ZIP packer splitting its archives, the job's history beside
// its settings file; a real database where the proof of restore matters.
#include "fixtures/BancoFirebird.h"
#include "fixtures/ServidorFTP.h"
#include "fixtures/ServidorS3.h"
#include "fixtures/ServidorSFTP.h"
#include "fixtures/TestEnv.h"
#include "fixtures/UsuarioTeste.h"
#include "shared/processo/LocalizarPrograma.h"
#include "tornivo/core/DumpTeste.h"
#include "tornivo/core/ExecucaoTeste.h"
#include "tornivo/core/PaginasTeste.h"
#include "tornivo/core/SftpTeste.h"
#include "tornivo/core/execucao/TnExecucao.h"
#include "tornivo/core/historico/TnHistorico.h"
#include "tornivo/core/pacote/TnZipBackup.h"
#include "tornivo/core/trabalho/TnConfiguracao.h"
#include "tornivo/core/trabalho/TnRecentes.h"
#include "zip/TnEscritorZip.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

namespace {

using namespace tn::tornivo;
using tnt::HostTeste;

QByteArray Aleatorio(int bytes) {
    QByteArray b(bytes, '\0');
    for (char& c : b) {
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    }
    return b;
}

QStringList Ordenados(QStringList l) {
    l.sort();
    return l;
}

// Files of a folder, sorted, without the history and the job files.
QStringList Backups(const QString& pasta) {
    return QDir(pasta).entryList(QDir::Files, QDir::Name);
}

class RetencaoNaExecucao : public ::testing::Test {
protected:
    void SetUp() override {
        pasta.Escrever(QStringLiteral("dados/a.bin"),
                       Aleatorio(static_cast<int>(2 * tn::zip::TnEscritorZip::kLimiteMinimo)));
        destino = pasta.Caminho() + QStringLiteral("/bk/");
        copia = pasta.Caminho() + QStringLiteral("/copia/");
        t = tnt::TrabalhoTeste({pasta.Caminho() + QStringLiteral("/dados/")}, {destino, copia});
        t.CheckBoxTestarRestauracao = false;
        arquivoTrabalho = pasta.Escrever(QStringLiteral("jobs/noite.tnv"), "[nfrmBackup]\r\n");
        run.Zip().DefinirLimiteSegmento(tn::zip::TnEscritorZip::kLimiteMinimo);
    }

    TnEtapasExecucao Etapas() {
        TnEtapasExecucao e = tnt::EtapasTeste();
        e.TrabalhosAgendados = [this] { return agendados; };
        return e;
    }

    // One run named by the fixed moment plus minutos; the files it made.
    QStringList Rodar(int minutos, TnResultadoExecucao esperado = TnResultadoExecucao::Sucesso) {
        tnt::TnDataHoraDeTeste relogio(tnt::MomentoFixo().addSecs(60 * minutos));
        const TnResultadoExecucao r = run.Executar(t, false, arquivoTrabalho);
        EXPECT_EQ(r, esperado) << run.Erro().toStdString();
        QStringList nomes;
        for (const TnArquivoHistorico& a : run.Registro().Arquivos) {
            nomes << a.Nome;
        }
        return nomes;
    }

    tnt::PastaTemporaria pasta;
    // The recent-jobs list of this test alone.
    tnt::VariavelAmbiente config{"XDG_CONFIG_HOME", pasta.Arquivo(QStringLiteral("config"))};
    QStringList agendados;
    HostTeste host;
    TnExecucao run{host, Etapas()};
    QString destino, copia, arquivoTrabalho;
    TnTrabalho t;
};

TEST_F(RetencaoNaExecucao, FifteenRunsKeepingSevenLeaveTheSevenNewestSetsWholeEverywhere) {
    TN_REQUIRE(tnt::TServidorFTP::Disponivel(), "python3-pyftpdlib is not installed");
    tnt::TServidorFTP servidor;
    TN_REQUIRE(servidor.Iniciar(), servidor.Motivo().toStdString());
    tnt::PreencherFTP(t, servidor, QStringLiteral("noite"));
    t.EditManterUltimos = QStringLiteral("7");
    QList<QStringList> feitos;
    for (int i = 0; i < 15; ++i) {
        feitos << Rodar(i);
        // A split set: the archive and its segments.
        ASSERT_GE(feitos.last().size(), 2) << feitos.last().join(' ').toStdString();
    }
    QStringList esperados;
    for (qsizetype i = 8; i < 15; ++i) {
        esperados += feitos[i];
    }
    esperados = Ordenados(esperados);
    EXPECT_EQ(Backups(destino), esperados);
    EXPECT_EQ(Backups(copia), esperados);
    EXPECT_EQ(Backups(servidor.Raiz() + QStringLiteral("/noite")), esperados);

    // The last run removed the set of run 7 from each place, one line a file,
    // in its report and in its history.
    const QList<TnRegistroExecucao> historico = TnHistorico::DoTrabalho(arquivoTrabalho).Ler();
    ASSERT_EQ(historico.size(), 15);
    const QStringList removidos = historico.last().Removidos;
    EXPECT_EQ(removidos.size(), 3 * feitos[7].size()) << removidos.join('\n').toStdString();
    for (const QString& nome : feitos[7]) {
        for (const QString& lugar :
             {QDir::cleanPath(destino), QDir::cleanPath(copia),
              QStringLiteral("FTP ") + servidor.Host() + QStringLiteral("/noite")}) {
            const QString linha =
                QStringLiteral("Retenção: removido ") + nome + QStringLiteral(" de ") + lugar;
            EXPECT_TRUE(removidos.contains(linha)) << linha.toStdString();
            EXPECT_TRUE(host.Estados.contains(linha)) << linha.toStdString();
        }
    }
    int total = 0;
    for (const TnRegistroExecucao& r : historico) {
        total += static_cast<int>(r.Removidos.size());
        EXPECT_EQ(r.CodigoSaida, 0);
    }
    qsizetype arquivosDe8 = 0;
    for (qsizetype i = 0; i < 8; ++i) {
        arquivosDe8 += feitos[i].size();
    }
    EXPECT_EQ(total, 3 * arquivosDe8);
}

TEST_F(RetencaoNaExecucao, TheS3PrefixKeepsTheNewestSetsToo) {
    TN_REQUIRE(tnt::TServidorS3::Disponivel(),
               "s3rver not installed (scripts/setup.sh installs it)");
    tnt::TServidorS3 servidor;
    TN_REQUIRE(servidor.Iniciar(), servidor.Motivo().toStdString());
    t.EditDestino = destino;
    tnt::PreencherS3(t, servidor, QStringLiteral("loja1"));
    t.EditManterUltimos = QStringLiteral("2");
    QList<QStringList> feitos;
    for (int i = 0; i < 4; ++i) {
        feitos << Rodar(i);
    }
    for (qsizetype i = 0; i < feitos.size(); ++i) {
        for (const QString& n : feitos[i]) {
            EXPECT_EQ(QFileInfo::exists(servidor.ArquivoObjeto(QStringLiteral("backups"),
                                                               QStringLiteral("loja1/") + n)),
                      i >= 2)
                << i << " " << n.toStdString();
        }
    }
    EXPECT_EQ(Backups(destino), Ordenados(feitos[2] + feitos[3]));
}

TEST_F(RetencaoNaExecucao, TheSftpFolderKeepsTheNewestSetsToo) {
    TN_REQUIRE(tnt::TServidorSFTP::Disponivel(), "openssh-server is not installed");
    tnt::TServidorSFTP servidor;
    TN_REQUIRE(servidor.Iniciar(), servidor.Motivo().toStdString());
    const tnt::SftpTeste sftp(servidor, pasta);
    sftp.Preencher(t, QStringLiteral("noite"));
    t.EditManterUltimos = QStringLiteral("2");
    QList<QStringList> feitos;
    for (int i = 0; i < 4; ++i) {
        feitos << Rodar(i);
    }
    const QStringList esperados = Ordenados(feitos[2] + feitos[3]);
    EXPECT_EQ(Backups(servidor.Raiz() + QStringLiteral("/noite")), esperados);
    EXPECT_EQ(Backups(destino), esperados);
    const QString linha = QStringLiteral("Retenção: removido ") + feitos[1].first() +
                          QStringLiteral(" de SFTP 127.0.0.1:%1").arg(servidor.Porta()) +
                          servidor.Raiz() + QStringLiteral("/noite");
    EXPECT_TRUE(host.Estados.contains(linha)) << host.Estados.join('\n').toStdString();
}

// Folders other accounts write to: a file one of them put there under a
// name of this job's mask, older or newer than the job's backups, stays with
// a line, and the job's own old sets go as they would without it. The FTP
// server runs as root and the file is uid 65534's; the SFTP server runs as
// uid 65534 and the file is root's.
TEST_F(RetencaoNaExecucao, AnotherAccountsFilesInTheServersFoldersStay) {
    TN_REQUIRE(::geteuid() == 0, "giving files to other accounts needs root");
    TN_REQUIRE(tnt::TServidorFTP::Disponivel(), "python3-pyftpdlib is not installed");
    TN_REQUIRE(tnt::TServidorSFTP::Disponivel(), "openssh-server is not installed");
    tnt::TServidorFTP ftp;
    TN_REQUIRE(ftp.Iniciar(), ftp.Motivo().toStdString());
    tnt::TServidorSFTP servidor;
    TN_REQUIRE(servidor.Iniciar(), servidor.Motivo().toStdString());
    const tnt::SftpTeste sftp(servidor, pasta);
    tnt::PreencherFTP(t, ftp, QStringLiteral("noite"));
    sftp.Preencher(t, QStringLiteral("noite"));
    t.EditManterUltimos = QStringLiteral("2");
    QList<QStringList> feitos{Rodar(0)};
    const QString pastaFtp = ftp.Raiz() + QStringLiteral("/noite/");
    const QString pastaSftp = servidor.Raiz() + QStringLiteral("/noite/");
    // Before the first run's name and long after the last one's.
    const QStringList alheios{QStringLiteral("2112311529.zip"), QStringLiteral("2112311559.zip")};
    for (const auto& [lugar, dono] : QList<QPair<QString, unsigned>>{
             {pastaFtp, tnt::kUidNinguem}, {pastaSftp, 0U}, {destino, tnt::kUidNinguem}}) {
        for (const QString& nome : alheios) {
            QFile f(lugar + nome);
            ASSERT_TRUE(f.open(QIODevice::NewOnly)) << (lugar + nome).toStdString();
            f.write("de outra conta");
            f.close();
            ASSERT_EQ(::chown(f.fileName().toUtf8().constData(), dono, dono), 0);
        }
    }
    for (int i = 1; i < 4; ++i) {
        feitos << Rodar(i);
    }
    const QStringList esperados = Ordenados(feitos[2] + feitos[3] + alheios);
    EXPECT_EQ(Backups(pastaFtp), esperados);
    EXPECT_EQ(Backups(pastaSftp), esperados);
    EXPECT_EQ(Backups(destino), esperados);
    EXPECT_EQ(Backups(copia), Ordenados(feitos[2] + feitos[3]));
    for (const QString& lugar :
         {QStringLiteral("FTP ") + ftp.Host() + QStringLiteral("/noite"),
          QStringLiteral("SFTP 127.0.0.1:%1").arg(servidor.Porta()) + pastaSftp.chopped(1),
          QDir::cleanPath(destino)}) {
        const QString linha = QStringLiteral("Retenção: mantido ") + alheios.first() +
                              QStringLiteral(" em ") + lugar +
                              QStringLiteral(": o arquivo pertence a outro usuário (");
        EXPECT_TRUE(std::any_of(host.Estados.cbegin(), host.Estados.cend(),
                                [&](const QString& e) { return e.startsWith(linha); }))
            << linha.toStdString() << "\n"
            << host.Estados.join('\n').toStdString();
    }
}

TEST_F(RetencaoNaExecucao, ARunWithAnErrorLineRemovesNothing) {
    for (int i = 0; i < 5; ++i) {
        Rodar(i);
    }
    const QStringList antes = Backups(destino);
    t.EditManterUltimos = QStringLiteral("2");
    // A copy folder under a file cannot be made: one "Não Copiado" line.
    const QString arquivo = pasta.Escrever(QStringLiteral("um-arquivo"), "x");
    t.EditDestino += QLatin1Char('\n') + arquivo + QStringLiteral("/sub/");
    const QStringList feitos = Rodar(5, TnResultadoExecucao::ComErros);
    EXPECT_TRUE(run.Erro().contains(QStringLiteral("Não Copiado"))) << run.Erro().toStdString();
    EXPECT_EQ(Backups(destino), Ordenados(antes + feitos));
    EXPECT_TRUE(run.Registro().Removidos.isEmpty());

    // A history that cannot be read hides the proven backup: nothing goes.
    t.EditDestino = destino + QLatin1Char('\n') + copia;
    const QString historico = TnHistorico::DoTrabalho(arquivoTrabalho).Caminho();
    ASSERT_TRUE(QFile::rename(historico, historico + QStringLiteral(".guardado")));
    ASSERT_TRUE(QDir().mkpath(historico));
    const QStringList semHistorico = Rodar(6, TnResultadoExecucao::ComErros);
    EXPECT_TRUE(run.Erro().contains(QStringLiteral("Nenhum backup antigo foi removido.")))
        << run.Erro().toStdString();
    EXPECT_EQ(Backups(destino), Ordenados(antes + feitos + semHistorico));
    ASSERT_TRUE(QDir(historico).removeRecursively());
    ASSERT_TRUE(QFile::rename(historico + QStringLiteral(".guardado"), historico));

    // The next good run applies the rule.
    const QStringList ultimos = Rodar(7);
    EXPECT_EQ(Backups(destino), Ordenados(semHistorico + ultimos));
}

TEST_F(RetencaoNaExecucao, ARunThatMakesNoArchiveRemovesNothing) {
    QStringList feitos;
    for (int i = 0; i < 3; ++i) {
        feitos += Rodar(i);
    }
    t.MemoBackup.clear();
    t.EditManterUltimos = QStringLiteral("1");
    EXPECT_TRUE(Rodar(3).isEmpty());
    EXPECT_EQ(Backups(destino), Ordenados(feitos));
}

TEST_F(RetencaoNaExecucao, ASettingsFileWithoutTheKeysKeepsEverything) {
    const QString arquivo = pasta.Escrever(
        QStringLiteral("jobs/antigo.tnv"),
        (QStringLiteral("[nfrmBackup]\r\nMemoBackup=") + pasta.Caminho() +
         QStringLiteral("/dados/\r\nEditDestino=") + destino + QStringLiteral("\r\n"))
            .toUtf8());
    TnTrabalho carregado = TnTrabalho::Padrao();
    CarregarConfiguracao(arquivo, carregado);
    EXPECT_TRUE(carregado.EditManterUltimos.isEmpty());
    EXPECT_TRUE(carregado.EditManterDias.isEmpty());
    carregado.CheckBoxTestarRestauracao = false;
    t = carregado;
    arquivoTrabalho = arquivo;
    QStringList feitos;
    for (int i = 0; i < 9; ++i) {
        feitos += Rodar(i);
    }
    EXPECT_EQ(Backups(destino), Ordenados(feitos));

    // Saved with a rule, the keys are there and come back.
    carregado.EditManterUltimos = QStringLiteral("3");
    carregado.EditManterDias = QStringLiteral("10");
    GravarConfiguracao(arquivo, carregado);
    TnTrabalho relido = TnTrabalho::Padrao();
    CarregarConfiguracao(arquivo, relido);
    EXPECT_EQ(relido.EditManterUltimos, QStringLiteral("3"));
    EXPECT_EQ(relido.EditManterDias, QStringLiteral("10"));
}

TEST_F(RetencaoNaExecucao, NamesAnotherJobMakesInTheSameFolderAreKeptWithALine) {
    // Another job beside this one writes into the first destination with
    // the same mask: every name there could be its.
    const QString outro = pasta.Escrever(
        QStringLiteral("jobs/tarde.tnv"),
        (QStringLiteral("[nfrmBackup]\r\nEditDestino=") + destino + QStringLiteral("\r\n"))
            .toUtf8());
    // A job whose FTP page was ticked and never filled names no place.
    pasta.Escrever(QStringLiteral("jobs/incompleto.tnv"),
                   "[nfrmBackup]\r\nCheckBoxCopiarServidor=1\r\nEditHost=\r\n");
    t.EditManterUltimos = QStringLiteral("2");
    QList<QStringList> feitos;
    for (int i = 0; i < 4; ++i) {
        feitos << Rodar(i);
    }
    QStringList todos;
    for (const QStringList& f : feitos) {
        todos += f;
    }
    EXPECT_EQ(Backups(destino), Ordenados(todos));
    EXPECT_EQ(Backups(copia), Ordenados(feitos[2] + feitos[3]));
    const QString linha = QStringLiteral("Retenção: mantido ") + feitos[1].first() +
                          QStringLiteral(" em ") + QDir::cleanPath(destino) +
                          QStringLiteral(": o nome também é dos backups do trabalho ") + outro +
                          QLatin1Char('.');
    EXPECT_TRUE(host.Estados.contains(linha)) << host.Estados.join('\n').toStdString();
}

// The other jobs are known from the recent list and from the scheduler too,
// wherever their settings files are.
TEST_F(RetencaoNaExecucao, JobsOfTheRecentListAndOfTheSchedulerAreOtherJobsToo) {
    QByteArray outro = (QStringLiteral("[nfrmBackup]\r\nEditDestino=") + copia +
                        QStringLiteral("\r\nEditMascara=YYMMDD'1531'\r\n"))
                           .toUtf8();
    const QString recente = pasta.Escrever(QStringLiteral("outros/recente.tnv"), outro);
    LembrarRecente(recente);
    ASSERT_TRUE(ArquivosRecentes().contains(recente));
    t.EditDestino = destino + QLatin1Char('\n') + copia;
    t.EditManterUltimos = QStringLiteral("1");
    Rodar(0);
    const QStringList de1531 = Rodar(1);
    Rodar(24 * 60);
    // Only the name the recent job's mask makes stays beside the newest.
    EXPECT_EQ(Backups(copia).size(), 2 * de1531.size()) << Backups(copia).join(' ').toStdString();
    for (const QString& n : de1531) {
        EXPECT_TRUE(Backups(copia).contains(n)) << n.toStdString();
        EXPECT_FALSE(Backups(destino).contains(n)) << n.toStdString();
    }

    const QString agendado = pasta.Escrever(
        QStringLiteral("cron/agendado.tnv"),
        outro.replace("EditDestino=" + copia.toUtf8(), "EditDestino=" + destino.toUtf8()));
    agendados = {agendado};
    const QStringList dia2 = Rodar(2 * 24 * 60 + 1);
    Rodar(2 * 24 * 60 + 2);
    for (const QString& n : dia2) {
        EXPECT_TRUE(Backups(destino).contains(n)) << n.toStdString();
    }
}

TEST_F(RetencaoNaExecucao, DaysAreCountedByTheRunsClock) {
    t.EditDestino = destino;
    t.EditManterDias = QStringLiteral("3");
    QList<QStringList> feitos;
    for (int dia = 0; dia < 10; ++dia) {
        feitos << Rodar(dia * 24 * 60);
    }
    // Made within the last 72 hours: the stamp of day 6 says 15:30, the run
    // of day 9 began at 15:30:10, so day 6 is just past the three days.
    EXPECT_EQ(Backups(destino), Ordenados(feitos[7] + feitos[8] + feitos[9]));
}

// A machine whose clock fell back (a flat clock battery) stamps its archives
// older than the ones already there; the run must not remove what it made.
TEST_F(RetencaoNaExecucao, TheArchivesOfThisRunStayWhenTheClockWentBack) {
    t.EditManterUltimos = QStringLiteral("2");
    for (int i = 0; i < 3; ++i) {
        Rodar(i);
    }
    const QStringList atrasada = Rodar(-365 * 24 * 60);
    ASSERT_FALSE(atrasada.isEmpty());
    for (const QString& nome : atrasada) {
        EXPECT_TRUE(QFileInfo::exists(destino + nome)) << nome.toStdString();
        EXPECT_TRUE(QFileInfo::exists(copia + nome)) << nome.toStdString();
    }
}

TEST_F(RetencaoNaExecucao, TheNewestProvenBackupOutlivesSevenNewerUnprovenOnes) {
    TN_REQUIRE(tnt::FerramentasFirebird(), tnt::kSemFerramentasFirebird);
    tnt::PastaProgramaTeste programa;
    const QString banco = pasta.Arquivo(QStringLiteral("bases/mirvane.fdb"));
    QDir().mkpath(pasta.Arquivo(QStringLiteral("bases")));
    QString erro;
    ASSERT_TRUE(tnt::CriarBaseComDados(banco, 25, &erro)) << erro.toStdString();
    t = tnt::TrabalhoTeste({QStringLiteral("_banco")}, {destino});
    t.Bases.append(tnt::BaseLocal(banco));
    t.EditManterUltimos = QStringLiteral("7");
    t.CheckBoxTestarRestauracao = true;
    const QStringList provado = Rodar(0);
    ASSERT_TRUE(run.Registro().Testado()) << run.Erro().toStdString();
    t.CheckBoxTestarRestauracao = false;
    QList<QStringList> feitos;
    for (int i = 1; i <= 8; ++i) {
        feitos << Rodar(i);
    }
    QStringList esperados = provado;
    for (qsizetype i = 1; i < feitos.size(); ++i) {
        esperados += feitos[i];
    }
    // Run 1 went; the proven run 0 stays beside the seven newest.
    EXPECT_EQ(Backups(destino), Ordenados(esperados));
}

} // namespace
