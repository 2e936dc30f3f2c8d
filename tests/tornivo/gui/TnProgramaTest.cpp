// The tornivo program as cron starts it: no display, the settings file and
// "/auto". The run is not in this version, so it must end with the error
// code and say so on standard error, never look like a finished backup.

#include "fixtures/TestEnv.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

struct Saida {
    int codigo = -1;
    QString erro;
};

Saida Executar(const QStringList& argumentos) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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
    const QString job = pasta.escrever(QStringLiteral("job.tnv"), "[nfrmBackup]\r\n[fb_0]\r\n");
    const QStringList formas[] = {{job, QStringLiteral("/auto")},
                                  {job, QStringLiteral("-AUTO"), QStringLiteral("/restore")}};
    for (const QStringList& args : formas) {
        const Saida s = Executar(args);
        EXPECT_EQ(s.codigo, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(s.erro.contains(QStringLiteral("Nenhum backup foi feito")))
            << s.erro.toStdString();
    }
}

TEST(Programa, UnreadableJobWithoutDisplayNamesTheFile) {
    tnt::PastaTemporaria pasta;
    const QString noLugar = pasta.caminho() + QStringLiteral("/noite_auto.tnv");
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
