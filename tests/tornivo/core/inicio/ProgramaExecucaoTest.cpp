// Whole unattended runs of the real program on real Firebird files: two
// starts of one job, a run killed with SIGKILL, jobs whose databases or
// settings are odd but legal. What counts is what is left on disk: every
// archive must hold the dumps it claims, restorable with their rows.

#include "fixtures/BancoFirebird.h"
#include "fixtures/MatarProcesso.h"
#include "fixtures/TestEnv.h"
#include "shared/processo/LocalizarPrograma.h"
#include "tornivo/core/DumpTeste.h"
#include "tornivo/core/ExecucaoTeste.h"
#include "tornivo/core/ProgramaTeste.h"
#include "tornivo/core/execucao/TnTravaTrabalho.h"
#include "tornivo/core/historico/TnHistorico.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

namespace {

#define TN_REQUIRE_FIREBIRD()                                                                      \
    TN_REQUIRE(tnt::BancoFirebird::Disponivel() &&                                                 \
                   !tn::LocalizarPrograma(QStringLiteral("gbak")).isEmpty(),                       \
               "isql-fb and gbak (Firebird 3) are not installed")

QString Base(const tnt::PastaTemporaria& pasta, const QString& nome, int linhas = 25) {
    const QString c = pasta.Arquivo(nome);
    QDir().mkpath(QFileInfo(c).absolutePath());
    QString erro;
    EXPECT_TRUE(tnt::CriarBaseComDados(c, linhas, &erro)) << erro.toStdString();
    return c;
}

// A job over one database and a data folder, into two destinations, whose
// command line keeps the run busy for a while after its dump.
QString TrabalhoDemorado(const tnt::PastaTemporaria& pasta, const QString& base) {
    pasta.Escrever(QStringLiteral("dados/notas.txt"), QByteArray(4000, 'n'));
    return tnt::EscreverTrabalho(
        pasta, QStringLiteral("noite.tnv"),
        {{QStringLiteral("MemoBackup"), pasta.Caminho() + QStringLiteral("/dados/")},
         {QStringLiteral("EditDestino"),
          pasta.Caminho() + QStringLiteral("/bk/\n") + pasta.Caminho() + QStringLiteral("/bk2/")},
         {QStringLiteral("MemoLinhaComando"), QStringLiteral("/bin/sleep 6")}},
        {base});
}

// Each destination holds one archive with the data file and the database's
// dump, which restores with every row.
void ArquivoInteiro(const tnt::PastaTemporaria& pasta, int linhas) {
    for (const QString& destino : {QStringLiteral("/bk"), QStringLiteral("/bk2")}) {
        const QStringList zips = tnt::ZipsEm(pasta.Caminho() + destino);
        ASSERT_EQ(zips.size(), 1) << destino.toStdString();
        EXPECT_TRUE(tnt::ZipIntegro(zips.first()));
        EXPECT_FALSE(tnt::EntradasComFim(zips.first(), QStringLiteral("notas.txt")).isEmpty());
        const QStringList dumps = tnt::EntradasComFim(zips.first(), QStringLiteral(".FBK"));
        ASSERT_EQ(dumps.size(), 1) << tnt::NomesNoZip(zips.first()).join(' ').toStdString();
        EXPECT_EQ(tnt::ClientesNoDump(zips.first(), dumps.first(), pasta.Caminho()), linhas);
    }
}

} // namespace

// Cron at 12:10 while someone presses "Iniciar": the second start of the
// job must leave the first alone, and the first run's archives must hold
// its dump.
TEST(TnTravaTrabalho, ASecondStartOfTheJobIsRefusedWhileTheFirstRuns) {
    TN_REQUIRE_FIREBIRD();
    tnt::PastaTemporaria pasta;
    const QString job = TrabalhoDemorado(pasta, Base(pasta, QStringLiteral("base.fdb"), 31));

    QProcess primeiro;
    tnt::IniciarTornivo(primeiro, job);
    const qint64 pid = primeiro.processId();
    QThread::sleep(3);
    const tnt::SaidaPrograma segundo = tnt::RodarTornivo(job);
    const tnt::SaidaPrograma s = tnt::EsperarTornivo(primeiro);

    EXPECT_EQ(segundo.codigo, 2) << segundo.erro.toStdString();
    EXPECT_TRUE(segundo.erro.contains(
        QStringLiteral("Já existe um backup deste trabalho em andamento (processo %1).").arg(pid)))
        << segundo.erro.toStdString();
    EXPECT_EQ(s.codigo, 0) << s.erro.toStdString();
    ArquivoInteiro(pasta, 31);
    // The lock goes with its run.
    EXPECT_FALSE(QFileInfo::exists(tn::tornivo::TnTravaTrabalho::CaminhoTrava(job)));
}

// A second run under the same archive name (the mask names the day) whose
// database cannot be dumped: its archive lacks the database, so the first
// run's archive, which has it, stays beside it, in the first destination
// and in the copy alike.
TEST(TnArquivosAnteriores, AnIncompleteArchiveOfTheSameNameKeepsTheGoodOne) {
    TN_REQUIRE_FIREBIRD();
    tnt::PastaTemporaria pasta;
    pasta.Escrever(QStringLiteral("dados/notas.txt"), "n");
    const QString base = Base(pasta, QStringLiteral("base.fdb"), 17);
    const QString job = tnt::EscreverTrabalho(
        pasta, QStringLiteral("dia.tnv"),
        {{QStringLiteral("MemoBackup"), pasta.Caminho() + QStringLiteral("/dados/")},
         {QStringLiteral("EditDestino"),
          pasta.Caminho() + QStringLiteral("/bk/\n") + pasta.Caminho() + QStringLiteral("/bk2/")},
         {QStringLiteral("EditMascara"), QStringLiteral("YYYYMMDD")}},
        {base});
    const tnt::SaidaPrograma bom = tnt::RodarTornivo(job);
    ASSERT_EQ(bom.codigo, 0) << bom.erro.toStdString();

    ASSERT_TRUE(QFile::rename(base, base + QStringLiteral(".fora")));
    const tnt::SaidaPrograma sem = tnt::RodarTornivo(job);
    EXPECT_EQ(sem.codigo, 1) << sem.erro.toStdString();
    for (const QString& destino : {QStringLiteral("/bk"), QStringLiteral("/bk2")}) {
        const QStringList zips = tnt::ZipsEm(pasta.Caminho() + destino);
        ASSERT_EQ(zips.size(), 1) << destino.toStdString();
        const QString mantido = zips.first() + QStringLiteral(".anterior");
        EXPECT_TRUE(sem.erro.contains(QStringLiteral("mantido em ") + mantido))
            << sem.erro.toStdString();
        const QStringList dumps = tnt::EntradasComFim(mantido, QStringLiteral(".FBK"));
        ASSERT_EQ(dumps.size(), 1) << mantido.toStdString();
        EXPECT_EQ(tnt::ClientesNoDump(mantido, dumps.first(), pasta.Caminho()), 17);
        EXPECT_TRUE(tnt::EntradasComFim(zips.first(), QStringLiteral(".FBK")).isEmpty());
    }
}

// A run killed in the middle (kill -9, a power cut) keeps nobody from the
// job: the next start takes its lock over and says so.
TEST(TnTravaTrabalho, ALockLeftByAKilledRunIsTakenOver) {
    TN_REQUIRE_FIREBIRD();
    tnt::PastaTemporaria pasta;
    const QString base = Base(pasta, QStringLiteral("base.fdb"), 12);
    const QString job = TrabalhoDemorado(pasta, base);

    QProcess morto;
    tnt::IniciarTornivo(morto, job);
    const qint64 pid = morto.processId();
    QThread::sleep(3); // in its command line, after the dump
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    morto.waitForFinished();
    ASSERT_TRUE(QFileInfo::exists(tn::tornivo::TnTravaTrabalho::CaminhoTrava(job)));
    // What killed runs of the job were writing (a dump, an archive, a copy),
    // beside what is not a run's temporary or belongs to a live process.
    const QString sufixoMorto = QStringLiteral(".%1-0badcafe.parcial").arg(pid);
    const QString sufixoVivo = QStringLiteral(".%1-0badcafe.parcial").arg(::getpid());
    const QStringList mortos{
        pasta.Escrever(QStringLiteral("bk/Firebird/") +
                           QString(base).replace(QLatin1Char('/'), QLatin1Char('_')).chopped(4) +
                           QStringLiteral(".FBK") + sufixoMorto,
                       "d"),
        pasta.Escrever(QStringLiteral("bk/2001010101.zip") + sufixoMorto, "z"),
        pasta.Escrever(QStringLiteral("bk2/2001010101.zip") + sufixoMorto, "c"),
    };
    const QStringList ficam{
        pasta.Escrever(QStringLiteral("bk/2001010101.zip") + sufixoVivo, "v"),
        pasta.Escrever(QStringLiteral("bk/2001010101.zip.parcial"), "p"),
        pasta.Escrever(QStringLiteral("bk2/notas") + sufixoMorto, "n"),
    };

    const tnt::SaidaPrograma s = tnt::RodarTornivo(job);
    for (const QString& m : mortos) {
        EXPECT_FALSE(QFileInfo::exists(m)) << m.toStdString();
        EXPECT_TRUE(s.erro.contains(m)) << s.erro.toStdString();
    }
    for (const QString& f : ficam) {
        EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
        QFile::remove(f);
    }
    EXPECT_EQ(s.codigo, 0) << s.erro.toStdString();
    EXPECT_TRUE(s.erro.contains(QStringLiteral("(processo %1) foi interrompido").arg(pid)))
        << s.erro.toStdString();
    ArquivoInteiro(pasta, 12);
    EXPECT_FALSE(QFileInfo::exists(tn::tornivo::TnTravaTrabalho::CaminhoTrava(job)));
}

// Only the program killed in the middle of its dump (kill -9 of its pid): the
// gbak it was running goes with it rather than write on, holding the
// database, into the next run. That run then makes a whole archive.
TEST(TnExecucao, ToolsOfAKilledRunDieWithItAndTheNextRunIsWhole) {
    TN_REQUIRE_FIREBIRD();
    tnt::PastaTemporaria pasta;
    const QString base = Base(pasta, QStringLiteral("base.fdb"), 300000);
    const QString job = tnt::EscreverTrabalho(
        pasta, QStringLiteral("noite.tnv"),
        {{QStringLiteral("MemoBackup"), QString()},
         {QStringLiteral("EditDestino"), pasta.Caminho() + QStringLiteral("/bk/")}},
        {base});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const QString dumps = pasta.Arquivo(QStringLiteral("bk/Firebird/"));
    QList<qint64> abaixo;
    QString saida;
    ASSERT_TRUE(tnt::MatarSoOProgramaQuando(
        QStringLiteral(TN_TORNIVO_EXE), {job, QStringLiteral("/auto")}, env,
        [&](qint64) {
            const QStringList d = QDir(dumps).entryList({QStringLiteral("*.parcial")}, QDir::Files);
            return !d.isEmpty() && QFileInfo(dumps + d.first()).size() > 0;
        },
        &abaixo, &saida))
        << saida.toStdString();
    ASSERT_FALSE(abaixo.isEmpty()) << "gbak was not running";
    const auto vivos = [&abaixo] {
        return std::count_if(abaixo.cbegin(), abaixo.cend(),
                             [](qint64 pid) { return !tnt::ProcessoAcabou(pid); });
    };
    for (int i = 0; i < 600 && vivos() > 0; ++i) {
        QThread::msleep(100);
    }
    EXPECT_EQ(vivos(), 0);
    // gbak's report tells whether it went on to the end of its dump.
    const QStringList relatorios =
        QDir(dumps).entryList({QStringLiteral("*.FBK.log")}, QDir::Files);
    ASSERT_EQ(relatorios.size(), 1);
    const QByteArray relatorio = tnt::LerArquivo(dumps + relatorios.first());
    EXPECT_FALSE(relatorio.contains("closing file, committing, and finishing"))
        << relatorio.right(300).toStdString();
    for (const qint64 pid : abaixo) {
        ::kill(static_cast<pid_t>(pid), SIGKILL); // no orphan outlives a failing test
    }
    QThread::msleep(300);

    const tnt::SaidaPrograma s = tnt::RodarTornivo(job);
    EXPECT_EQ(s.codigo, 0) << s.erro.toStdString();
    const QStringList zips = tnt::ZipsEm(pasta.Caminho() + QStringLiteral("/bk"));
    ASSERT_EQ(zips.size(), 1) << s.erro.toStdString();
    const QStringList fbk = tnt::EntradasComFim(zips.first(), QStringLiteral(".FBK"));
    ASSERT_EQ(fbk.size(), 1) << s.erro.toStdString();
    EXPECT_EQ(tnt::ClientesNoDump(zips.first(), fbk.first(), pasta.Caminho()), 300000);
}

// A FIFO in a listed folder: the run says it could not back it up and
// still ends well, with either packer.
TEST(TnExecucao, AFifoInAListedFolderIsANoteAndTheRunEndsWell) {
    for (const bool usar7Zip : {false, true}) {
        SCOPED_TRACE(usar7Zip ? "7-Zip" : "ZIP");
        tnt::PastaTemporaria pasta;
        pasta.Escrever(QStringLiteral("dados/notas.txt"), "n");
        const QString fifo = pasta.Arquivo(QStringLiteral("dados/cano"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString job = tnt::EscreverTrabalho(
            pasta, QStringLiteral("job.tnv"),
            {{QStringLiteral("MemoBackup"), pasta.Caminho() + QStringLiteral("/dados/")},
             {QStringLiteral("EditDestino"), pasta.Caminho() + QStringLiteral("/bk/")},
             {QStringLiteral("CheckBoxUsar7Zip"),
              usar7Zip ? QStringLiteral("1") : QStringLiteral("0")}});
        const tnt::SaidaPrograma s = tnt::RodarTornivo(job);
        EXPECT_EQ(s.codigo, 0) << s.erro.toStdString();
        EXPECT_EQ(s.erro.count(fifo + QStringLiteral(" não é um arquivo comum")), 1)
            << s.erro.toStdString();
        // The run's history keeps it among its notes, not its errors.
        const QList<tn::tornivo::TnRegistroExecucao> historico =
            tn::tornivo::TnHistorico::DoTrabalho(job).Ler();
        ASSERT_EQ(historico.size(), 1);
        EXPECT_TRUE(historico[0].Erros.isEmpty());
        EXPECT_EQ(
            historico[0].Notas.filter(fifo + QStringLiteral(" não é um arquivo comum")).size(), 1)
            << historico[0].Notas.join('\n').toStdString();
        EXPECT_EQ(QDir(pasta.Arquivo(QStringLiteral("bk")))
                      .entryList({usar7Zip ? QStringLiteral("*.7z") : QStringLiteral("*.zip")},
                                 QDir::Files)
                      .size(),
                  1);
    }
}

// Paths equal up to a blank, and one database named twice: every row gets a
// dump of its own, and the run says which one it renamed.
TEST(TnArquivosDump, RowsMappingToOneNameGetDumpsOfTheirOwn) {
    TN_REQUIRE_FIREBIRD();
    tnt::PastaTemporaria pasta;
    const QString a = Base(pasta, QStringLiteral("Empresa A/base.fdb"), 25);
    const QString b = Base(pasta, QStringLiteral("Empresa B/base.fdb"), 7);
    const QString job = tnt::EscreverTrabalho(
        pasta, QStringLiteral("job.tnv"),
        {{QStringLiteral("MemoBackup"), QString()},
         {QStringLiteral("EditDestino"), pasta.Caminho() + QStringLiteral("/bk/")}},
        {a, b, a});
    const tnt::SaidaPrograma s = tnt::RodarTornivo(job);
    EXPECT_EQ(s.codigo, 0) << s.erro.toStdString();

    const QStringList zips = tnt::ZipsEm(pasta.Caminho() + QStringLiteral("/bk"));
    ASSERT_EQ(zips.size(), 1) << s.erro.toStdString();
    QStringList dumps = tnt::EntradasComFim(zips.first(), QStringLiteral(".FBK"));
    ASSERT_EQ(dumps.size(), 3) << dumps.join(' ').toStdString();
    const auto linhas = [&](const QString& fim) {
        for (const QString& d : dumps) {
            if (d.endsWith(fim)) {
                return tnt::ClientesNoDump(zips.first(), d, pasta.Caminho());
            }
        }
        return -2;
    };
    EXPECT_EQ(linhas(QStringLiteral("Empresa A_base.FBK")), 25);
    EXPECT_EQ(linhas(QStringLiteral("Empresa B_base.FBK")), 7);
    EXPECT_EQ(linhas(QStringLiteral("Empresa A_base_2.FBK")), 25);
    EXPECT_TRUE(s.erro.contains(QStringLiteral(" foi gravado como ")) &&
                s.erro.contains(QStringLiteral("Empresa A_base_2.FBK")))
        << s.erro.toStdString();
}

// The notices go to the first row's database. When that database is down
// the notice is an error line and the night's backup still happens; a
// database that is not the business one takes no notices, and the run says
// so once without counting it as a failure.
TEST(TnExecucao, ANoticeThatCannotBeWrittenNeverEndsTheRun) {
    TN_REQUIRE_FIREBIRD();
    struct Caso {
        const char* nome;
        bool primeiraFora; // the first row's database is not there
        int codigo;
        const char* linha;
        int linhasNaSaida;
    };
    const Caso casos[] = {
        {"first database down", true, 1, "Aviso não gravado (", 2},
        {"no notice tables", false, 0, " não tem as tabelas de avisos", 1},
    };
    for (const Caso& c : casos) {
        tnt::PastaTemporaria pasta;
        pasta.Escrever(QStringLiteral("dados/a.txt"), "a");
        QString primeira = pasta.Arquivo(QStringLiteral("fora.fdb"));
        if (!c.primeiraFora) {
            primeira = pasta.Arquivo(QStringLiteral("outra.fdb"));
            QString erro;
            ASSERT_TRUE(tnt::BancoFirebird::Criar(
                primeira, QStringLiteral("CREATE TABLE CLIENTE (ID INTEGER);\n"), &erro))
                << erro.toStdString();
        }
        const QString segunda = Base(pasta, QStringLiteral("base.fdb"), 9);
        const QString job = tnt::EscreverTrabalho(
            pasta, QStringLiteral("job.tnv"),
            {{QStringLiteral("MemoBackup"), pasta.Caminho() + QStringLiteral("/dados/")},
             {QStringLiteral("EditDestino"), pasta.Caminho() + QStringLiteral("/bk/")}},
            {primeira, segunda});
        const tnt::SaidaPrograma s = tnt::RodarTornivo(job);
        EXPECT_EQ(s.codigo, c.codigo) << c.nome << s.erro.toStdString();
        EXPECT_EQ(s.erro.count(QString::fromUtf8(c.linha)), c.linhasNaSaida)
            << c.nome << s.erro.toStdString();

        const QStringList zips = tnt::ZipsEm(pasta.Caminho() + QStringLiteral("/bk"));
        ASSERT_EQ(zips.size(), 1) << c.nome << s.erro.toStdString();
        EXPECT_FALSE(tnt::EntradasComFim(zips.first(), QStringLiteral("a.txt")).isEmpty());
        const QStringList dumps = tnt::EntradasComFim(zips.first(), QStringLiteral("_base.FBK"));
        ASSERT_EQ(dumps.size(), 1) << c.nome;
        EXPECT_EQ(tnt::ClientesNoDump(zips.first(), dumps.first(), pasta.Caminho()), 9) << c.nome;
    }
}

// Settings that were edited by hand: a window section whose keys lost their
// "=" runs nothing (nobody would see the example job it turned into), and a
// database line of the earlier format with a path of this system keeps its
// leading "/".
TEST(TnConfiguracao, HandEditedJobsRunWhatTheySayOrNothing) {
    TN_REQUIRE_FIREBIRD();
    tnt::PastaTemporaria pasta;
    const QString atual = QDir::currentPath();
    QDir::setCurrent(pasta.Caminho());
    const QString quebrado =
        pasta.Escrever(QStringLiteral("quebrado.tnv"),
                       "[nfrmBackup]\r\nMemoBackup " + pasta.Caminho().toUtf8() +
                           "/dados/\r\nEditDestino " + pasta.Caminho().toUtf8() + "/bk/\r\n");
    const tnt::SaidaPrograma recusado = tnt::RodarTornivo(quebrado);
    QDir::setCurrent(atual);
    EXPECT_EQ(recusado.codigo, 2) << recusado.erro.toStdString();
    EXPECT_TRUE(recusado.erro.contains(QStringLiteral("linha sem \"=\": MemoBackup ")))
        << recusado.erro.toStdString();
    EXPECT_TRUE(recusado.erro.contains(QStringLiteral("Nenhum backup foi feito.")));
    EXPECT_EQ(tnt::ArquivosDa(pasta.Caminho()), QStringList{QStringLiteral("quebrado.tnv")});

    const QString base = Base(pasta, QStringLiteral("dados/loja.fdb"), 14);
    const QString antigo =
        pasta.Escrever(QStringLiteral("antigo.tnv"),
                       "[nfrmBackup]\r\nMemoBackup=\r\nEditDestino=" + pasta.Caminho().toUtf8() +
                           "/bk/\r\nMemoFirebird=" + base.toUtf8() + " -user SYSDBA -pas x\r\n");
    const tnt::SaidaPrograma s = tnt::RodarTornivo(antigo);
    EXPECT_EQ(s.codigo, 0) << s.erro.toStdString();
    const QStringList zips = tnt::ZipsEm(pasta.Caminho() + QStringLiteral("/bk"));
    ASSERT_EQ(zips.size(), 1) << s.erro.toStdString();
    const QStringList dumps = tnt::EntradasComFim(zips.first(), QStringLiteral("_loja.FBK"));
    ASSERT_EQ(dumps.size(), 1);
    EXPECT_EQ(tnt::ClientesNoDump(zips.first(), dumps.first(), pasta.Caminho()), 14);
}
