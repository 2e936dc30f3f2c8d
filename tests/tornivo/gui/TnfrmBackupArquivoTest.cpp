// The window's "Arquivo" menu on real job files: a new job that has no file
// until the first save asks where, opening another job with pending edits
// asks first, saving into a settings folder that does not exist yet, the
// caption that names the open file and the list of recent files.

#include "fixtures/TestEnv.h"
#include "tornivo/core/trabalho/TnRecentes.h"
#include "tornivo/gui/JanelaTeste.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tn::tornivo;

namespace {

// Triggers the window's menu actions by object name, then checks the job file, the caption and the
// recent list. Scripted dialogs stand in for the user: a test sets what they return (Arquivo,
// Abrir, Respostas), clears Vistos, triggers the action and reads from Vistos which dialogs came
// up and in what order. The settings folder is moved into the temporary folder for the length of a
// test, which keeps the user's own settings out of it.
struct MenuArquivo : ::testing::Test {
    tnt::PastaTemporaria pasta;
    std::shared_ptr<tnt::DialogosRoteiro> dialogos = std::make_shared<tnt::DialogosRoteiro>();
    // Read while the fixture is built, before SetUp replaces the variable. A null array means it
    // was not set, and TearDown then removes it instead of leaving it set but empty.
    QByteArray configAntiga = qgetenv("XDG_CONFIG_HOME");

    void SetUp() override {
        qputenv("XDG_CONFIG_HOME", pasta.Arquivo(QStringLiteral("config")).toLocal8Bit());
    }
    void TearDown() override {
        if (configAntiga.isNull()) {
            qunsetenv("XDG_CONFIG_HOME");
        } else {
            qputenv("XDG_CONFIG_HOME", configAntiga);
        }
    }
    static void Acionar(TnfrmBackup& j, const char* nome) {
        auto* a = j.findChild<QAction*>(QString::fromLatin1(nome));
        ASSERT_NE(a, nullptr) << nome;
        a->trigger();
    }
};

} // namespace

TEST_F(MenuArquivo, NewJobAsksWhereAtItsFirstSaveAndLandsInAFolderMadePrivate) {
    auto j =
        tnt::AbrirJanela({pasta.Escrever(QStringLiteral("a.tnv"), "[nfrmBackup]\r\n")}, dialogos);
    Acionar(*j, "AcaoNovo");
    EXPECT_EQ(j->windowTitle(), QStringLiteral("Mirvane - Backup [sem nome]"));
    EXPECT_TRUE(j->FNomeArquivo().isEmpty());
    EXPECT_EQ(j->Bases().size(), 1);

    j->EditMascara->setText(QStringLiteral("'novo_'YYMMDD"));
    const QString destino = pasta.Arquivo(QStringLiteral("config/tornivo/novo.tnv"));
    dialogos->Arquivo = destino;
    dialogos->Vistos.clear();
    Acionar(*j, "AcaoSalvar");
    ASSERT_EQ(dialogos->Vistos.size(), 1);
    EXPECT_TRUE(dialogos->Vistos[0].startsWith(QStringLiteral("gravar como: ")))
        << dialogos->Vistos[0].toStdString();
    ASSERT_TRUE(QFileInfo(destino).isFile());
    EXPECT_TRUE(QString::fromUtf8(tnt::LerArquivo(destino)).contains(QStringLiteral("novo_")));
    struct stat st {};
    ASSERT_EQ(::stat(QFileInfo(destino).path().toLocal8Bit().constData(), &st), 0);
    // The mask 07777 keeps setuid, setgid and sticky beside the nine permission bits, so exactly
    // 0700 is demanded: full access for the owner, none for group or others.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(j->windowTitle(), QStringLiteral("Mirvane - Backup [") + destino + "]");
    EXPECT_FALSE(j->FChanged());
    // value(0) yields an empty string when the list is empty, so a missing entry fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(ArquivosRecentes().value(0), destino);

    // Saving again writes in place, with no question.
    dialogos->Vistos.clear();
    // A mask that differs from the first one shows that the second save really rewrote the file.
    j->EditMascara->setText(QStringLiteral("'outro_'YYMMDD"));
    Acionar(*j, "AcaoSalvar");
    EXPECT_TRUE(dialogos->Vistos.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(tnt::LerArquivo(destino)).contains(QStringLiteral("outro_")));
}

TEST_F(MenuArquivo, OpeningAnotherJobOffersPendingEditsFirstAndShowsIt) {
    const QString a =
        pasta.Escrever(QStringLiteral("a.tnv"), "[nfrmBackup]\r\nEditMascara='aaa_'YYMMDD\r\n");
    const QString b =
        pasta.Escrever(QStringLiteral("b.tnv"), "[nfrmBackup]\r\nEditMascara='bbb_'YYMMDD\r\n");
    auto j = tnt::AbrirJanela({a}, dialogos);
    ASSERT_EQ(j->EditMascara->text(), QStringLiteral("'aaa_'YYMMDD"));
    j->EditMascara->setText(QStringLiteral("'editada_'YYMMDD"));

    dialogos->Abrir = b;
    // One yes for saving the pending edits and one for overwriting a.tnv, which is already on
    // disk.
    dialogos->Respostas = {true, true};
    dialogos->Vistos.clear();
    Acionar(*j, "AcaoAbrir");
    EXPECT_EQ(dialogos->Vistos,
              (QStringList{QStringLiteral("pergunta: Gravar Origem/Destino?\n") + a,
                           QStringLiteral("pergunta: Sobrescrever arquivo?\n") + a,
                           QStringLiteral("abrir em: ") + pasta.Caminho()}));
    EXPECT_TRUE(QString::fromUtf8(tnt::LerArquivo(a)).contains(QStringLiteral("editada_")));
    EXPECT_EQ(j->EditMascara->text(), QStringLiteral("'bbb_'YYMMDD"));
    EXPECT_EQ(j->FNomeArquivo(), b);
    EXPECT_EQ(j->windowTitle(), QStringLiteral("Mirvane - Backup [") + b + "]");
    EXPECT_FALSE(j->FChanged());

    // Both files are in the recent list, newest first, and one click opens one.
    EXPECT_EQ(ArquivosRecentes().mid(0, 2), (QStringList{b, a}));
    auto* recentes = j->findChild<QMenu*>(QStringLiteral("MenuRecentes"));
    ASSERT_NE(recentes, nullptr);
    ASSERT_GE(recentes->actions().size(), 2);
    // The list is b, a at this point, so index 1 is the older job and triggering it leads back to
    // a.
    EXPECT_EQ(recentes->actions().at(1)->text(), a);
    recentes->actions().at(1)->trigger();
    EXPECT_EQ(j->FNomeArquivo(), a);
    // The file held 'aaa_' at first; 'editada_' shows that the job is read again as it was saved
    // above.
    EXPECT_EQ(j->EditMascara->text(), QStringLiteral("'editada_'YYMMDD"));

    // Cancelling the open dialog changes nothing.
    dialogos->Abrir.clear();
    Acionar(*j, "AcaoAbrir");
    EXPECT_EQ(j->FNomeArquivo(), a);
}
