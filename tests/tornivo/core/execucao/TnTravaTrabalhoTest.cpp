#include "tornivo/core/execucao/TnTravaTrabalho.h"

#include "fixtures/LeitoresZip.h"
#include "fixtures/TestEnv.h"
#include "shared/programa/TnErro.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// A user who may read the job but not write beside it (a job kept in a
// folder of the administrator's) still gets one run at a time: the lock
// goes to that user's private runtime folder, named after the job.
TEST(TnTravaTrabalho, AJobFolderThatMayNotBeWrittenKeepsItsLockInTheRuntimeFolder) {
    TN_REQUIRE(::geteuid() == 0, "needs root to run as another user");
    tnt::PastaTemporaria pasta;
    ::chmod(QFile::encodeName(pasta.Caminho()).constData(), 0755);
    const QString job = pasta.Escrever(QStringLiteral("jobs/noite.tnv"), "[nfrmBackup]\r\n");
    ::chmod(QFile::encodeName(pasta.Arquivo(QStringLiteral("jobs"))).constData(), 0755);
    ::chmod(QFile::encodeName(job).constData(), 0644);
    const QString runtime = pasta.Arquivo(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    ASSERT_EQ(::chown(QFile::encodeName(runtime).constData(), 65534, 65534), 0);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);

    const std::string r = tnt::RodarSemPrivilegios([&]() -> std::string {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        try {
            const tn::tornivo::TnTravaTrabalho trava(job);
            if (!trava.Caminho().startsWith(runtime + QLatin1Char('/'))) {
                return "lock at " + trava.Caminho().toStdString();
            }
            try {
                const tn::tornivo::TnTravaTrabalho segunda(job);
                return "second lock taken";
            } catch (const tn::TnErro& e) {
                return e.Mensagem().toStdString();
            }
        } catch (const tn::TnErro& e) {
            return "first: " + e.Mensagem().toStdString();
        }
    });
    EXPECT_EQ(r.rfind("Já existe um backup deste trabalho em andamento (processo ", 0), 0u) << r;
    EXPECT_EQ(tnt::ArquivosEm(pasta.Arquivo(QStringLiteral("jobs"))),
              QStringList{QStringLiteral("noite.tnv")});
    EXPECT_EQ(tnt::ArquivosEm(runtime), QStringList());
}
