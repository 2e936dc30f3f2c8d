/*
 * Checks a lock kept as a file that holds its owner's process id. Several lock objects in one
 * process compete for one path: taking it writes the id, a loser reads that id back, and releasing
 * deletes the file so that the next one can take it. The second test puts links at the lock's path
 * and expects the taking to fail.
 */
#include "shared/platform/TnTravaArquivo.h"

#include "fixtures/TestEnv.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using tn::TnTravaArquivo;

TEST(TnTravaArquivo, OneHolderAtATimeWhoIsNamedToTheOthers) {
    tnt::PastaTemporaria pasta;
    const QString trava = pasta.Arquivo(QStringLiteral("job.tnv.trava"));
    TnTravaArquivo primeira;
    ASSERT_EQ(primeira.Tomar(trava), TnTravaArquivo::TnSituacao::Tomada)
        << primeira.Erro().toStdString();
    EXPECT_EQ(primeira.Anterior(), 0);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(trava).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Both objects live in this process, so the lock must conflict between two openings of the
    // file; classic POSIX fcntl record locks belong to the process and would let the second one
    // in.
    TnTravaArquivo segunda;
    EXPECT_EQ(segunda.Tomar(trava), TnTravaArquivo::TnSituacao::Ocupada);
    EXPECT_EQ(segunda.Dono(), static_cast<long long>(::getpid()));

    primeira.Liberar();
    EXPECT_FALSE(QFileInfo::exists(trava));
    EXPECT_EQ(segunda.Tomar(trava), TnTravaArquivo::TnSituacao::Tomada);

    // A file a dead holder left keeps its id, which the taker is told.
    segunda.Liberar();
    tnt::PastaTemporaria outra;
    const QString deixada = outra.Escrever(QStringLiteral("t.trava"), "4242\n");
    TnTravaArquivo terceira;
    ASSERT_EQ(terceira.Tomar(deixada), TnTravaArquivo::TnSituacao::Tomada);
    EXPECT_EQ(terceira.Anterior(), 4242);
    // The old id is replaced whole: digits left over from 4242 would name a false owner to later
    // readers.
    EXPECT_EQ(tnt::LerArquivo(deixada), QByteArray::number(::getpid()) + '\n');
}

// The lock's name in a folder others may write: a link planted there must
// not make the holder write through it into another file.
TEST(TnTravaArquivo, ALinkAtItsNameIsRefusedAndLeftAlone) {
    tnt::PastaTemporaria pasta;
    const QString alvo = pasta.Escrever(QStringLiteral("importante"), "conteúdo\n");
    const QString simbolico = pasta.Arquivo(QStringLiteral("s.trava"));
    const QString fisico = pasta.Arquivo(QStringLiteral("h.trava"));
    ASSERT_TRUE(QFile::link(alvo, simbolico));
    // A hard link looks like an ordinary file to lstat and O_NOFOLLOW, so refusing symbolic links
    // alone would leave the target exposed to the write.
    ASSERT_EQ(::link(QFile::encodeName(alvo).constData(), QFile::encodeName(fisico).constData()),
              0);
    for (const QString& t : {simbolico, fisico}) {
        TnTravaArquivo trava;
        EXPECT_EQ(trava.Tomar(t), TnTravaArquivo::TnSituacao::Falhou) << t.toStdString();
        EXPECT_TRUE(trava.Erro().contains(t)) << trava.Erro().toStdString();
    }
    EXPECT_EQ(tnt::LerArquivo(alvo), QByteArray("conteúdo\n"));
    EXPECT_TRUE(QFileInfo(simbolico).isSymLink());
}
