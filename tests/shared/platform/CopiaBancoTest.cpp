// The lock probe and the checked copy against the real Firebird engine's
// file lock.
#include "shared/platform/CopiaBanco.h"

#include "fixtures/BancoFirebird.h"
#include "fixtures/ConexaoAberta.h"
#include "fixtures/TestEnv.h"
#include "shared/arquivo/SomaArquivo.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tn;
using namespace tnt;

namespace {

// Builds a real one-table database in a temporary folder, copies it and probes its lock state
// before, during and after use. The probe answers with a TnUsoArquivo; the copy returns its own
// such value together with an error text, checksum and size. Each test starts with a fresh folder,
// so a target path is free unless the test itself fills it.
class CheckedCopy : public ::testing::Test {
protected:
    void SetUp() override {
        TN_REQUIRE(BancoFirebird::Disponivel(), "isql-fb and the embedded engine");
        QString erro;
        ASSERT_TRUE(
            BancoFirebird::Criar(FBanco, QStringLiteral("create table t (n integer);"), &erro))
            << erro.toStdString();
    }
    // Must stay above the two paths: members are initialised in declaration order, and both
    // initialisers call FPasta.
    PastaTemporaria FPasta;
    QString FBanco = FPasta.Arquivo(QStringLiteral("x.fdb"));
    QString FCopia = FPasta.Arquivo(QStringLiteral("copia.fdb"));
};

TEST_F(CheckedCopy, CopiesEveryByteIntoAPrivateNewFile) {
    // Taken before the copy, so r.soma is compared with the source as it stood at the start.
    const QByteArray antes = SomaArquivo(FBanco);
    const TnResultadoCopia r = CopiarBancoVerificado(FBanco, FCopia);
    ASSERT_TRUE(r.Ok()) << r.erro.toStdString();
    EXPECT_EQ(LerArquivo(FCopia), LerArquivo(FBanco));
    EXPECT_EQ(r.soma, antes);
    EXPECT_EQ(r.tamanho, QFileInfo(FBanco).size());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(FCopia).constData(), &st), 0);
    // The mask 07777 also lets setuid, setgid and sticky bits through, so the mode must be exactly
    // 0600.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(ConferirUsoArquivo(FBanco), TnUsoArquivo::Livre) << "the lock was kept";
}

// A file already at the target, or a link planted there, is never written.
TEST_F(CheckedCopy, NeverWritesOverAFileOrThroughALink) {
    const QString alheio = FPasta.Escrever(QStringLiteral("alheio"), "de outro usuario");
    ASSERT_EQ(
        ::symlink(QFile::encodeName(alheio).constData(), QFile::encodeName(FCopia).constData()), 0);
    const QString existente = FPasta.Escrever(QStringLiteral("existente.fdb"), "antigo");
    // Two kinds of taken target: FCopia is now a link to alheio, the other a plain file.
    for (const QString& alvo : {FCopia, existente}) {
        const TnResultadoCopia r = CopiarBancoVerificado(FBanco, alvo);
        EXPECT_FALSE(r.Ok());
        EXPECT_TRUE(r.erro.startsWith(QStringLiteral("Impossível criar ") + alvo))
            << r.erro.toStdString();
    }
    EXPECT_EQ(LerArquivo(alheio), "de outro usuario");
    EXPECT_EQ(LerArquivo(existente), "antigo");
}

TEST_F(CheckedCopy, DatabaseHeldByTheEngineIsNotCopied) {
    // Keeps the connection open until the end of the test, so the copy meets a held database.
    const ConexaoAberta conectado(FBanco);
    ASSERT_TRUE(conectado.Ativa());
    const TnResultadoCopia r = CopiarBancoVerificado(FBanco, FCopia);
    EXPECT_EQ(r.uso, TnUsoArquivo::EmUso);
    EXPECT_FALSE(QFileInfo::exists(FCopia));
}

TEST_F(CheckedCopy, MissingAndUnreadableFiles) {
    EXPECT_EQ(ConferirUsoArquivo(FPasta.Arquivo(QStringLiteral("nada.fdb"))),
              TnUsoArquivo::Ausente);
    if (::geteuid() != 0) {
        GTEST_SKIP() << "dropping to another user needs root";
    }
    ASSERT_EQ(::chmod(QFile::encodeName(FBanco).constData(), 0600), 0);
    // The folder must be passable for uid 65534, so that only the file's 0600 mode refuses it. The
    // identity change happens in the child process of EXPECT_EXIT; the group goes first because
    // after setuid the right to change it is gone.
    ASSERT_EQ(::chmod(QFile::encodeName(FPasta.Caminho()).constData(), 0755), 0);
    // The answer for a user who may not read the file, as uid 65534 meets it.
    EXPECT_EXIT(
        {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                ::_exit(99);
            }
            ::_exit(static_cast<int>(ConferirUsoArquivo(FBanco)));
        },
        ::testing::ExitedWithCode(static_cast<int>(TnUsoArquivo::SemPermissao)), "");
}

} // namespace
