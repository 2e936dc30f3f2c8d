// Saves that cannot happen: the old file stays exactly as it was and the
// error says which file and why.

#include "fixtures/TestEnv.h"
#include "shared/programa/TnErro.h"
#include "tornivo/core/trabalho/TnConfiguracao.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tn;
using namespace tn::tornivo;

namespace {

TnTrabalho UmTrabalho() {
    TnTrabalho t = TnTrabalho::Padrao();
    t.EditMascara = QStringLiteral("nova");
    t.Bases = {TnDadosBase::Padrao()};
    return t;
}

const QByteArray kAntigo = "[nfrmBackup]\r\nEditMascara=antiga\r\n";

// Runs f as an unprivileged user in a child process (root may write
// anywhere, so a folder without write rights only stops other users) and
// gives f's answer, or -1 when no such user can be taken on here.
int ComoOutroUsuario(const std::function<bool()>& f) {
    const pid_t filho = fork();
    if (filho < 0) {
        return -1;
    }
    if (filho == 0) {
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(3);
        }
        _exit(f() ? 0 : 1);
    }
    int status = 0;
    waitpid(filho, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 3) {
        return -1;
    }
    return WEXITSTATUS(status) == 0 ? 1 : 0;
}

} // namespace

TEST(FailedSettingsSave, ReadOnlyFileIsNotReplaced) {
    tnt::PastaTemporaria pasta;
    const QString arquivo = pasta.Escrever(QStringLiteral("job.tnv"), kAntigo);
    ASSERT_TRUE(QFile::setPermissions(arquivo, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    try {
        GravarConfiguracao(arquivo, UmTrabalho());
        FAIL() << "saved over a read-only file";
    } catch (const TnErro& e) {
        EXPECT_TRUE(e.Mensagem().contains(arquivo)) << e.Mensagem().toStdString();
    }
    EXPECT_EQ(tnt::LerArquivo(arquivo), kAntigo);
    EXPECT_EQ(QDir(pasta.Caminho()).entryList(QDir::Files | QDir::Hidden).size(), 1)
        << "a temporary file was left behind";
}

TEST(FailedSettingsSave, FolderWithoutWriteRightsKeepsTheOldFile) {
    tnt::PastaTemporaria pasta;
    const QString dir = pasta.Caminho() + QStringLiteral("/trancada");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString arquivo = dir + QStringLiteral("/job.tnv");
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kAntigo);
    }
    // The file itself may be written; only the folder is closed. Everyone may
    // read and enter it, nobody may create the replacement beside the file.
    QFile::setPermissions(arquivo, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ReadOther | QFileDevice::WriteOther);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                   QFileDevice::ReadOther | QFileDevice::ExeOther);
    QFile::setPermissions(pasta.Caminho(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner | QFileDevice::ExeOther);

    const int recusou = ComoOutroUsuario([&] {
        // The file can be read and written in place; only the folder says no.
        if (!QFile(arquivo).open(QIODevice::ReadWrite)) {
            return false;
        }
        try {
            GravarConfiguracao(arquivo, UmTrabalho());
            return false;
        } catch (const TnErro& e) {
            return e.Mensagem().contains(arquivo);
        }
    });
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    TN_REQUIRE(recusou >= 0, "cannot run as an unprivileged user here");
    EXPECT_EQ(recusou, 1) << "the save did not fail with a message naming the file";
    EXPECT_EQ(tnt::LerArquivo(arquivo), kAntigo);
}

TEST(FailedSettingsSave, FolderThatDoesNotExistOrIsAFile) {
    tnt::PastaTemporaria pasta;
    const QString arquivoComum = pasta.Escrever(QStringLiteral("comum"), "x");
    for (const QString& alvo : {pasta.Caminho() + QStringLiteral("/falta/job.tnv"),
                                arquivoComum + QStringLiteral("/job.tnv")}) {
        EXPECT_THROW(GravarConfiguracao(alvo, UmTrabalho()), TnErro) << alvo.toStdString();
    }
    EXPECT_EQ(tnt::LerArquivo(arquivoComum), QByteArray("x"));
}
