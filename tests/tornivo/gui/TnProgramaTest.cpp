// The tornivo program as cron starts it: no display, the settings file and
// "/auto". The run makes its archives without any window, says what it did
// on standard error and tells the outcome by its exit code.

#include "fixtures/TestEnv.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

struct Saida {
    int codigo = -1;
    QString erro;
};

Saida Executar(const QStringList& argumentos, const QString& path = QString()) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!path.isNull()) {
        env.insert(QStringLiteral("PATH"), path);
    }
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TN_TORNIVO_EXE), argumentos);
    p.closeWriteChannel();
    Saida s;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return s;
    }
    s.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.erro = QString::fromUtf8(p.readAllStandardError());
    return s;
}

} // namespace

TEST(Programa, UnattendedWithoutDisplayRunsWithoutWindows) {
    tnt::PastaTemporaria pasta;
    pasta.Escrever(QStringLiteral("dados/a.txt"), QByteArray(5000, 'a'));
    const QByteArray destino = pasta.Caminho().toUtf8() + "/bk/";
    const auto job = [&](const QByteArray& origem, const QByteArray& extra) {
        return pasta.Escrever(QStringLiteral("job.tnv"),
                              "[nfrmBackup]\r\nMemoBackup=" + pasta.Caminho().toUtf8() + origem +
                                  "\r\nEditDestino=" + destino + "\r\n" + extra);
    };
    struct Caso {
        QByteArray origem;
        QByteArray extra;
        QString chave;
        int codigo;
        const char* texto;
    };
    const Caso casos[] = {
        {"/dados/", "", QStringLiteral("/auto"), 0, "Backup Finalizado! Com "},
        {"/falta/", "", QStringLiteral("-AUTO"), 1, " Dir: "},
        {"/dados/", "CheckBoxUsar7Zip=1\r\n", QStringLiteral("auto"), 2, "7-Zip"},
    };
    for (const Caso& c : casos) {
        // No 7-Zip where the run looks for it, so the last one stops.
        const Saida s = Executar({job(c.origem, c.extra), c.chave},
                                 c.codigo == 2 ? pasta.Caminho() : QString());
        EXPECT_EQ(s.codigo, c.codigo) << s.erro.toStdString();
        EXPECT_TRUE(s.erro.contains(QLatin1String(c.texto))) << s.erro.toStdString();
        if (c.codigo == 0) {
            EXPECT_EQ(QDir(QString::fromUtf8(destino)).entryList({QStringLiteral("*.zip")}).size(),
                      1);
        }
    }
}

TEST(Programa, UnreadableJobWithoutDisplayNamesTheFile) {
    tnt::PastaTemporaria pasta;
    const QString noLugar = pasta.Caminho() + QStringLiteral("/noite_auto.tnv");
    QDir().mkpath(noLugar);
    const Saida s = Executar({noLugar}); // its own name carries the switch
    EXPECT_EQ(s.codigo, 2);
    EXPECT_TRUE(s.erro.contains(noLugar)) << s.erro.toStdString();
}

TEST(Programa, EditingWithoutDisplayExplainsWhatToDo) {
    const Saida s = Executar({});
    EXPECT_EQ(s.codigo, 2);
    EXPECT_TRUE(s.erro.contains(QStringLiteral("/auto"))) << s.erro.toStdString();
}

// A cron job under a file-size limit: the archive that would pass it fails
// in words, nothing half-written stays, and the run ends as failed instead
// of the process being killed without a message.
TEST(Programa, FileSizeLimitFailsTheArchiveInWordsInsteadOfKillingTheRun) {
    tnt::PastaTemporaria pasta;
    QByteArray dados(3 * 1024 * 1024, '\0');
    QRandomGenerator ruido(20261221);
    ruido.fillRange(reinterpret_cast<quint32*>(dados.data()), dados.size() / 4);
    pasta.Escrever(QStringLiteral("dados/grande.bin"), dados);
    const QString destino = pasta.Caminho() + QStringLiteral("/bk/");
    const QString job = pasta.Escrever(QStringLiteral("job.tnv"),
                                       "[nfrmBackup]\r\nMemoBackup=" + pasta.Caminho().toUtf8() +
                                           "/dados/\r\nEditDestino=" + destino.toUtf8() + "\r\n");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    // 1000 blocks of 1 KiB: far below the archive of 3 MiB of noise.
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("ulimit -f 1000 && exec \"$0\" \"$1\" /auto"),
             QStringLiteral(TN_TORNIVO_EXE), job});
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString erro = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << erro.toStdString();
    EXPECT_EQ(p.exitCode(), 1) << erro.toStdString();
    EXPECT_TRUE(erro.contains(QStringLiteral("CompactarZip: "))) << erro.toStdString();
    EXPECT_TRUE(erro.contains(QStringLiteral("Erro ao gravar o arquivo "))) << erro.toStdString();
    EXPECT_EQ(QDir(destino).entryList(QDir::Files), QStringList()) << erro.toStdString();
}
