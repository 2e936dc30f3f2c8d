// The tornivo program killed with SIGKILL while it packs, as a power cut or
// an impatient administrator does it: nothing is left under the archive's
// name, and the next run of the same job clears what the dead run left and
// makes its archive.

#include "fixtures/TestEnv.h"
#include "shared/arquivo/ArquivoExclusivo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>

#include <chrono>
#include <thread>

using tn::EhNomeTemporario;

namespace {

QProcessEnvironment SemTela() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

// Processes whose command line holds marca: what the killed run started
// (7-Zip goes on alone when its parent dies), found by the job's own name.
QList<qint64> ProcessosCom(const QByteArray& marca) {
    QList<qint64> pids;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numero = false;
        const qint64 n = pid.toLongLong(&numero);
        if (!numero) {
            continue;
        }
        QByteArray linha =
            tnt::LerArquivo(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        linha.replace('\0', ' ');
        if (linha.contains(marca)) {
            pids << n;
        }
    }
    return pids;
}

struct Caso {
    const char* nome;
    bool usar7Zip;
};

class ProgramaMorto : public ::testing::TestWithParam<Caso> {};

TEST_P(ProgramaMorto, AKillWhilePackingLeavesNothingUnderTheArchiveNameAndTheNextRunClearsIt) {
    const bool seteZip = GetParam().usar7Zip;
    TN_REQUIRE(!seteZip || !QStandardPaths::findExecutable(QStringLiteral("7zz")).isEmpty(),
               "7zz not installed");
    tnt::PastaTemporaria pasta;
    // Noise takes either packer a few seconds (7-Zip is the slower).
    QByteArray dados((seteZip ? 40 : 192) * 1024 * 1024, '\0');
    QRandomGenerator(20261221).fillRange(reinterpret_cast<quint32*>(dados.data()),
                                         dados.size() / 4);
    pasta.Escrever(QStringLiteral("dados/base.bin"), dados);
    dados.clear();
    const QString destino = pasta.Caminho() + QStringLiteral("/bk/");
    QDir().mkpath(destino);
    // A name no other test uses, to find the killed run's 7-Zip.
    const QByteArray marca =
        "tnmorto" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
    const QString extensao = seteZip ? QStringLiteral(".7z") : QStringLiteral(".zip");
    const QString job = pasta.Escrever(QStringLiteral("job.tnv"),
                                       "[nfrmBackup]\r\nMemoBackup=" + pasta.Caminho().toUtf8() +
                                           "/dados/\r\nEditDestino=" + destino.toUtf8() +
                                           "\r\nEditMascara='" + marca + "_'YYMMDDHHNNSS\r\n" +
                                           (seteZip ? "CheckBoxUsar7Zip=1\r\n" : ""));
    const auto entradas = [&] {
        return QDir(destino).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };

    QProcess p;
    p.setProcessEnvironment(SemTela());
    p.setStandardInputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::MergedChannels);
    // On one processor: the packer deflates on every processor it finds, and
    // on an idle machine the noise would be packed before the kill could come.
    // taskset execs the program, so the process killed is the run itself.
    cpu_set_t permitidos;
    CPU_ZERO(&permitidos);
    ASSERT_EQ(::sched_getaffinity(0, sizeof permitidos, &permitidos), 0);
    int cpu = 0;
    while (cpu < CPU_SETSIZE - 1 && !CPU_ISSET(cpu, &permitidos)) {
        ++cpu;
    }
    p.start(QStringLiteral("taskset"),
            {QStringLiteral("-c"), QString::number(cpu), QStringLiteral(TN_TORNIVO_EXE), job,
             QStringLiteral("/auto")});
    ASSERT_TRUE(p.waitForStarted());
    // The moment the archive is under way: its temporary is there.
    QElapsedTimer relogio;
    relogio.start();
    bool emAndamento = false;
    while (!emAndamento && relogio.elapsed() < 60000 && p.state() == QProcess::Running) {
        for (const QString& e : entradas()) {
            emAndamento = emAndamento || EhNomeTemporario(e);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(emAndamento) << "packing was never seen under way: " << p.readAll().toStdString();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(p.state(), QProcess::Running) << "the run ended before it could be killed";
    const qint64 morto = p.processId();
    p.kill(); // SIGKILL
    p.waitForFinished();
    for (const qint64 pid : ProcessosCom(marca)) {
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    for (int i = 0; i < 200 && !ProcessosCom(marca).isEmpty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // Nothing under an archive's name; the dead run's temporary is there
    // (and the dumps' folder the run made).
    const QStringList depois = entradas();
    EXPECT_TRUE(depois.filter(extensao).size() >= 1) << depois.join(' ').toStdString();
    for (const QString& e : depois) {
        EXPECT_TRUE(EhNomeTemporario(e) || e == QStringLiteral("Firebird")) << e.toStdString();
    }

    // The next run of the same job: its archive, and no temporary left.
    QProcess segundo;
    segundo.setProcessEnvironment(SemTela());
    segundo.setStandardInputFile(QProcess::nullDevice());
    segundo.setProcessChannelMode(QProcess::MergedChannels);
    segundo.start(QStringLiteral(TN_TORNIVO_EXE), {job, QStringLiteral("/auto")});
    ASSERT_TRUE(segundo.waitForFinished(300000));
    const QString saida = QString::fromUtf8(segundo.readAll());
    EXPECT_EQ(segundo.exitCode(), 0) << saida.toStdString();
    const QStringList fim = entradas();
    const QStringList arquivos = fim.filter(extensao);
    ASSERT_EQ(arquivos.size(), 1) << fim.join(' ').toStdString();
    EXPECT_FALSE(EhNomeTemporario(arquivos.first()));
    for (const QString& e : fim) {
        EXPECT_FALSE(EhNomeTemporario(e)) << e.toStdString();
    }
    EXPECT_TRUE(ProcessosCom(marca).isEmpty());
    // Nor the killed run's private lists.
    EXPECT_EQ(QDir(QDir::tempPath())
                  .entryList({QStringLiteral("tornivo-7zip-%1-*").arg(morto)}, QDir::Dirs),
              QStringList());
    QProcess teste;
    teste.setProcessChannelMode(QProcess::MergedChannels);
    teste.start(QStringLiteral("7zz"), {QStringLiteral("t"), destino + arquivos.first()});
    ASSERT_TRUE(teste.waitForFinished(120000));
    EXPECT_EQ(teste.exitCode(), 0) << teste.readAll().toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothPackers, ProgramaMorto,
                         ::testing::Values(Caso{"Zip", false}, Caso{"SevenZip", true}),
                         [](const auto& info) { return std::string(info.param.nome); });

} // namespace
