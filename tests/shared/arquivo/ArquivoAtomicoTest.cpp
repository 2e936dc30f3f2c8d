/*
 * Checks that GravarArquivoAtomico either replaces a file's whole content or leaves the old one as
 * it was. The tests cover new and existing files, symbolic links, targets that cannot be written
 * and a write that breaks off midway. Besides the content, they compare permission bits and list
 * the folder, since a forgotten temporary file would show there.
 */
#include "shared/arquivo/ArquivoAtomico.h"

#include "fixtures/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

using namespace tn;

namespace {

// Follows links, so the result is the mode of the target. The mask keeps the setuid, setgid and
// sticky bits along with the nine permission bits.
mode_t Modo(const QString& caminho) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(caminho).constData(), &st), 0) << caminho.toStdString();
    return st.st_mode & 07777;
}

// Only the files the test itself put there: a temporary file left behind
// would be a leak of the failure path.
QStringList Conteudo(const QString& pasta) {
    // Hidden entries could be temporaries, and System is what makes Qt list broken links such as
    // "laco" below.
    return QDir(pasta).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(GravarArquivoAtomico, CreatesAndReplacesKeepingPermissions) {
    tnt::PastaTemporaria pasta;
    const QString alvo = pasta.Arquivo(QStringLiteral("tornivo.tnv"));
    // A new file is private even under the wide umask of a cron job.
    const mode_t antes = ::umask(0);
    QString erro;
    ASSERT_TRUE(GravarArquivoAtomico(alvo, "primeiro", &erro)) << erro.toStdString();
    ::umask(antes);
    EXPECT_EQ(tnt::LerArquivo(alvo), QByteArray("primeiro"));
    EXPECT_EQ(Modo(alvo), 0600u);

    // 0604 is a mode no default would produce, so finding it after the next write proves it was
    // carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(alvo).constData(), 0604), 0);
    // The length 11 is given (7 + 1 + 3) because the text has a zero byte in the middle, at which
    // a plain C string would end.
    ASSERT_TRUE(GravarArquivoAtomico(alvo, QByteArray("segundo\0bin", 11), &erro));
    EXPECT_EQ(tnt::LerArquivo(alvo), QByteArray("segundo\0bin", 11));
    EXPECT_EQ(Modo(alvo), 0604u);

    // Empty content is a valid write and leaves a file of size 0; the error pointer may be null.
    ASSERT_TRUE(GravarArquivoAtomico(alvo, QByteArray(), nullptr));
    EXPECT_EQ(QFileInfo(alvo).size(), 0);
    EXPECT_EQ(Conteudo(pasta.Caminho()), QStringList{QStringLiteral("tornivo.tnv")});
}

TEST(GravarArquivoAtomico, WritesThroughSymbolicLinks) {
    tnt::PastaTemporaria pasta;
    const QString real = pasta.Escrever(QStringLiteral("etc/firebird.conf"), "antigo");
    ::chmod(QFile::encodeName(real).constData(), 0640);
    const QString link = pasta.Arquivo(QStringLiteral("firebird.conf"));
    ASSERT_EQ(::symlink("etc/firebird.conf", QFile::encodeName(link).constData()), 0); // relative
    const QString link2 = pasta.Arquivo(QStringLiteral("outro.conf"));
    // Makes a chain: outro.conf leads by an absolute path to firebird.conf, which leads by a
    // relative one to etc/firebird.conf. The relative step counts from the link's folder, not from
    // the working directory.
    ASSERT_EQ(::symlink(QFile::encodeName(link).constData(), QFile::encodeName(link2).constData()),
              0);

    QString erro;
    ASSERT_TRUE(GravarArquivoAtomico(link2, "novo", &erro)) << erro.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo(link2).isSymLink());
    EXPECT_EQ(tnt::LerArquivo(real), QByteArray("novo"));
    EXPECT_EQ(Modo(real), 0640u);
    // Looks in the real file's folder too, where a temporary could have been left.
    EXPECT_EQ(Conteudo(pasta.Arquivo(QStringLiteral("etc"))),
              QStringList{QStringLiteral("firebird.conf")});

    // A link to a file not there yet creates that file and stays a link.
    const QString pendente = pasta.Arquivo(QStringLiteral("pendente"));
    ASSERT_EQ(::symlink("etc/criado.txt", QFile::encodeName(pendente).constData()), 0);
    ASSERT_TRUE(GravarArquivoAtomico(pendente, "x", &erro)) << erro.toStdString();
    EXPECT_TRUE(QFileInfo(pendente).isSymLink());
    EXPECT_EQ(tnt::LerArquivo(pasta.Arquivo(QStringLiteral("etc/criado.txt"))), QByteArray("x"));
}

TEST(GravarArquivoAtomico, FailuresLeaveTheOldFileAndSayWhy) {
    tnt::PastaTemporaria pasta;
    const QString alvo = pasta.Escrever(QStringLiteral("job.tnv"), "conteudo antigo");
    // A link that names itself can never be resolved, which gives ELOOP.
    const QString laco = pasta.Arquivo(QStringLiteral("laco"));
    ::symlink("laco", QFile::encodeName(laco).constData());
    // Renaming over a file needs write permission on the folder only, so this case pins that the
    // target's own read-only mode is respected.
    const QString somenteLeitura = pasta.Escrever(QStringLiteral("ro.tnv"), "protegido");
    ::chmod(QFile::encodeName(somenteLeitura).constData(), 0444);
    QDir(pasta.Caminho()).mkdir(QStringLiteral("pasta"));

    struct Caso {
        QString caminho;
        int codigo;
    };
    const Caso casos[] = {
        {pasta.Arquivo(QStringLiteral("nao/existe/job.tnv")), ENOENT},
        {pasta.Arquivo(QStringLiteral("pasta")), EISDIR},
        {laco, ELOOP},
        {somenteLeitura, EACCES},
        {QString(), ENOENT},
    };
    // Each failure must name the path and the system's error number, and must also work without an
    // error pointer.
    for (const auto& c : casos) {
        QString erro;
        EXPECT_FALSE(GravarArquivoAtomico(c.caminho, "novo", &erro)) << c.caminho.toStdString();
        EXPECT_TRUE(erro.startsWith(
            QStringLiteral("Não foi possível gravar o arquivo \"%1\": ").arg(c.caminho)))
            << erro.toStdString();
        EXPECT_TRUE(erro.contains(QStringLiteral("Erro %1 - ").arg(c.codigo)))
            << erro.toStdString();
        EXPECT_FALSE(GravarArquivoAtomico(c.caminho, "novo", nullptr));
    }
    EXPECT_EQ(tnt::LerArquivo(somenteLeitura), QByteArray("protegido"));
    EXPECT_EQ(Modo(somenteLeitura), 0444u);
    // The list also shows that the missing folder "nao" was not created on the way.
    EXPECT_EQ(Conteudo(pasta.Caminho()), (QStringList{"job.tnv", "laco", "pasta", "ro.tnv"}));
    EXPECT_EQ(tnt::LerArquivo(alvo), QByteArray("conteudo antigo"));
}

// A full disk, played by the file-size limit (which binds root too): the
// write fails half way and the old content must survive whole.
TEST(GravarArquivoAtomico, WriteFailingHalfWayKeepsTheOldContent) {
    tnt::PastaTemporaria pasta;
    const QString alvo = pasta.Escrever(QStringLiteral("job.tnv"), "conteudo antigo");
    struct rlimit antes {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &antes), 0);
    // By default this signal ends the process; ignored, it lets the write fail with EFBIG instead.
    const auto sinal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limite = antes;
    // Only the soft limit is lowered, so the process may raise it again. The 100000 bytes pass
    // 4096 early in the write.
    limite.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);
    QString erro;
    const bool ok = GravarArquivoAtomico(alvo, QByteArray(100000, 'x'), &erro);
    ::setrlimit(RLIMIT_FSIZE, &antes);
    std::signal(SIGXFSZ, sinal);

    // Checks start only after limit and signal handler are back, so that they run under normal
    // conditions.
    EXPECT_FALSE(ok);
    EXPECT_TRUE(erro.contains(QStringLiteral("Erro %1 - ").arg(EFBIG))) << erro.toStdString();
    EXPECT_TRUE(erro.contains(alvo));
    EXPECT_EQ(tnt::LerArquivo(alvo), QByteArray("conteudo antigo"));
    EXPECT_EQ(Conteudo(pasta.Caminho()), QStringList{QStringLiteral("job.tnv")});
}
