// The job through the window: save and reopen, earlier-format files, the
// save questions, closing, bad files and the start-up modes.

#include "fixtures/TestEnv.h"
#include "fixtures/TnDataHoraDeTeste.h"
#include "shared/ini/Cripto.h"
#include "shared/programa/Programa.h"
#include "tornivo/core/trabalho/TnConfiguracao.h"
#include "tornivo/gui/JanelaTeste.h"
#include "tornivo/gui/TfraFbBase.h"
#include "tornivo/gui/TnfrmBackup.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace tn;
using namespace tn::tornivo;

namespace {

// Each test gets its own temporary folder, which also stands as the program folder, so the default
// settings file is looked for there and not beside the real test program. The scripted dialogs are
// shared by the windows a test opens: their queued answers and the log in Vistos outlive a window
// unless the test clears them.
struct SettingsFileInTheWindow : ::testing::Test {
    // Archives are named by this moment: 2021-12-31 15:30, 2112311530*.zip.
    tnt::TnDataHoraDeTeste relogio{tnt::MomentoFixo()};
    tnt::PastaTemporaria pasta;
    std::shared_ptr<tnt::DialogosRoteiro> dialogos = std::make_shared<tnt::DialogosRoteiro>();
    QString arquivo;

    void SetUp() override {
        DefinirPastaPrograma(pasta.Caminho());
        // Only the path is set here; the file does not exist until a test writes it or a window
        // saves to it.
        arquivo = pasta.Arquivo(QStringLiteral("job.tnv"));
    }
    void TearDown() override { DefinirPastaPrograma(QString()); }

    // An empty list means the fixture's own job file. A test that wants to start without a file
    // name must pass a list holding one empty string, as an empty list would be replaced here.
    std::unique_ptr<TnfrmBackup> Abrir(QStringList args = {}) {
        if (args.isEmpty()) {
            args = {arquivo};
        }
        return tnt::AbrirJanela(args, dialogos);
    }
};

// Fills every control of the window as a user would, with values unlike the
// defaults.
void Preencher(TnfrmBackup& j) {
    // The number is raised for each entry of Campos(), whatever kind of widget it has, so it is
    // the field's position in that list. The reopening test relies on it: MemoBackup is expected
    // to hold /linha/um/2, and moving it within Campos() changes that text.
    int n = 0;
    for (const auto& c : TnTrabalho::Campos()) {
        QWidget* w = j.findChild<QWidget*>(QString::fromLatin1(c.Nome));
        ++n;
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // The equals sign, semicolon, brackets and accented letter are characters that an INI
            // reader or a wrong encoding could spoil, so each single-line value tests them on the
            // way back.
            e->setText(QStringLiteral("%1 ç=%2;[x]").arg(QString::fromLatin1(c.Nome)).arg(n));
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
            // The blank line in the middle and the line break at the end must both survive the
            // save.
            m->setPlainText(QStringLiteral("/linha/um/%1\n\n/linha três\n").arg(n));
        } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
            b->setChecked(true);
        } else if (auto* p = qobject_cast<QTabWidget*>(w)) {
            p->setCurrentIndex(0);
        }
    }
    // The window already has one row, so this fills it completely; the next two are added and
    // filled only in part, to show that blank and untouched fields come back too.
    j.Bases().at(0)->DefinirDados({QStringLiteral("srv0"), QStringLiteral("3051"),
                                   QStringLiteral("/db/zero.fdb"), QStringLiteral("ana"),
                                   QStringLiteral("s0 ç")});
    TfraFbBase* b1 = j.AdicionarBase();
    b1->DefinirDados({QString(), QString(), QStringLiteral("apelido"), QString(), QString()});
    TfraFbBase* b2 = j.AdicionarBase();
    // Typed straight into the field, leaving the row's other fields as AdicionarBase made them.
    // Its four letters are the four asterisks expected after the save.
    b2->EditSenha->setText(QStringLiteral("dois"));
}

} // namespace

TEST_F(SettingsFileInTheWindow, EverythingComesBackAfterSaveCloseAndReopen) {
    TnTrabalho salvo;
    {
        auto j = Abrir();
        Preencher(*j);
        // Taken before the save hides the passwords in the rows, and compared later with the job
        // read back from disk.
        salvo = j->Trabalho();
        EXPECT_TRUE(j->FChanged());
        // Answers are used up in order and must be queued before close(), which asks its questions
        // at once. The overwrite question is expected even though the file does not exist yet.
        dialogos->Respostas = {true, true}; // save? overwrite?
        j->close();
        EXPECT_FALSE(j->isVisible());
        EXPECT_EQ(dialogos->Vistos,
                  (QStringList{QStringLiteral("pergunta: Gravar Origem/Destino?\n") + arquivo,
                               QStringLiteral("pergunta: Sobrescrever arquivo?\n") + arquivo}));
        EXPECT_FALSE(j->FChanged());
        // After the save the rows keep their section names and hide passwords.
        EXPECT_EQ(j->Bases().at(1)->objectName(), QStringLiteral("fb_1"));
        EXPECT_EQ(j->Bases().at(2)->EditSenha->text(), QStringLiteral("****"));
    }
    // The password holds an accented letter, so the bytes are decoded as UTF-8 before looking for
    // it.
    EXPECT_FALSE(QString::fromUtf8(tnt::LerArquivo(arquivo)).contains(QStringLiteral("s0 ç")));

    dialogos->Vistos.clear();
    auto j = Abrir();
    EXPECT_EQ(j->Trabalho(), salvo);
    EXPECT_FALSE(j->FChanged());
    EXPECT_TRUE(dialogos->Vistos.isEmpty());
    EXPECT_EQ(j->PageControl1->currentIndex(), 0);
    EXPECT_EQ(j->MemoBackup->toPlainText(), QStringLiteral("/linha/um/2\n\n/linha três\n"));
    ASSERT_EQ(j->Bases().size(), 3);
    // Loaded rows hide their passwords; readers still get the real ones.
    EXPECT_EQ(j->Bases().at(0)->EditSenha->text(), QStringLiteral("****"));
    // Rows get their section names from a save, as fb_1 did above; a load leaves them unnamed.
    EXPECT_TRUE(j->Bases().at(0)->objectName().isEmpty());
    EXPECT_EQ(j->Bases().at(0)->AsText(true),
              QStringLiteral("srv0/3051:/db/zero.fdb -USER ana -PAS s0 ç"));
    // Nothing changed, so closing asks nothing.
    j->close();
    EXPECT_TRUE(dialogos->Vistos.isEmpty());
}

TEST_F(SettingsFileInTheWindow, EarlierFormatIsConvertedAndTheJobCountsAsChanged) {
    // The earlier format kept a database as one line of text. The path has a colon of its own
    // after the drive letter, so the split between port and database must be made at the first
    // colon: srv, 3050, then C:\dados\base.fdb.
    pasta.Escrever(QStringLiteral("job.tnv"),
                   "[nfrmBackup]\r\nMemoFirebird=srv/3050:C:\\dados\\base.fdb -user sysdba -pas "
                   "Xyz123\r\nCheckBoxCopiarServidor=1\r\n");
    auto j = Abrir();
    // Converting counts as an edit although the user typed nothing.
    EXPECT_TRUE(j->FChanged());
    ASSERT_EQ(j->Bases().size(), 1);
    EXPECT_EQ(j->Bases().at(0)->AsText(true),
              QStringLiteral("srv/3050:C:\\dados\\base.fdb -USER sysdba -PAS Xyz123"));
    // The mask is as long as the password: six asterisks for the six characters of Xyz123.
    EXPECT_EQ(j->Bases().at(0)->EditSenha->text(), QStringLiteral("******"));
    EXPECT_TRUE(j->EditHost->isEnabled());

    // Saving completes the conversion: the old key goes, the database gets its own section, and
    // the password is no longer written as plain text.
    j->GravarConfiguracao(j->FNomeArquivo());
    const QString bruto = QString::fromUtf8(tnt::LerArquivo(arquivo));
    EXPECT_FALSE(bruto.contains(QStringLiteral("MemoFirebird")));
    EXPECT_TRUE(bruto.contains(QStringLiteral("[fb_0]")));
    EXPECT_FALSE(bruto.contains(QStringLiteral("Xyz123")));
}

TEST_F(SettingsFileInTheWindow, SaveQuestions) {
    const QByteArray antes = "[nfrmBackup]\r\nEditMascara=antes\r\n";
    struct Caso {
        const char* nome;
        // Used in order: the first answers whether to save, the second whether to overwrite. Yes
        // then No leads to the save dialog, whose result is the next field.
        std::deque<bool> respostas;
        const char* escolhido; // save dialog; "" cancels
        bool gravaNoArquivo;
        bool gravaNoEscolhido;
    };
    const Caso casos[] = {
        {"No to saving", {false}, "", false, false},
        {"overwrite", {true, true}, "", true, false},
        {"save elsewhere", {true, false}, "outro.tnv", false, true},
        {"save dialog cancelled", {true, false}, "", false, false},
    };
    for (const auto& c : casos) {
        // The cases share one folder, so both files are put back to a known state: the overwrite
        // case changes job.tnv, and the save-elsewhere case leaves an outro.tnv that the cancelled
        // case must not find.
        pasta.Escrever(QStringLiteral("job.tnv"), antes);
        QFile::remove(pasta.Arquivo(QStringLiteral("outro.tnv")));
        auto j = Abrir();
        const QString titulo = j->windowTitle();
        j->EditMascara->setText(QStringLiteral("depois"));
        dialogos->Respostas = c.respostas;
        // An empty name becomes a null QString, the same answer the real save dialog gives when it
        // is dismissed.
        dialogos->Arquivo =
            *c.escolhido ? pasta.Arquivo(QString::fromUtf8(c.escolhido)) : QString();
        j->PerguntarGravacao();
        // Any difference from the starting bytes counts as a save to the original file; in the
        // save-elsewhere case it must stay byte for byte the same.
        EXPECT_EQ(tnt::LerArquivo(arquivo) != antes, c.gravaNoArquivo) << c.nome;
        EXPECT_EQ(QFile::exists(pasta.Arquivo(QStringLiteral("outro.tnv"))), c.gravaNoEscolhido)
            << c.nome;
        if (c.gravaNoEscolhido) {
            EXPECT_EQ(j->FNomeArquivo(), dialogos->Arquivo);
            EXPECT_EQ(dialogos->Vistos.last(), QStringLiteral("gravar como: ") + arquivo);
        }
        // The caption names the file the job now lives in.
        EXPECT_EQ(j->windowTitle(), c.gravaNoEscolhido ? QStringLiteral("Mirvane - Backup [") +
                                                             dialogos->Arquivo + QStringLiteral("]")
                                                       : titulo)
            << c.nome;
        dialogos->Respostas.clear();
        dialogos->Vistos.clear();
    }
}

TEST_F(SettingsFileInTheWindow, AFailedSaveKeepsTheWindowTheEditsAndTheOldFile) {
    // The empty [fb_0] section makes a row of default values, which is where Servidor, 3050,
    // Mirvane and SYSDBA in the last check come from.
    const QByteArray antes = "[nfrmBackup]\r\nEditMascara=antes\r\n[fb_0]\r\n";
    pasta.Escrever(QStringLiteral("job.tnv"), antes);
    QFile::setPermissions(arquivo, QFileDevice::ReadOwner);
    auto j = Abrir();
    j->EditMascara->setText(QStringLiteral("depois"));
    j->Bases().at(0)->EditSenha->setText(QStringLiteral("nova"));
    dialogos->Respostas = {true, true};
    j->close();
    // Both answers were Yes, so it is the failed write alone that stops the window from closing.
    EXPECT_TRUE(j->isVisible());
    ASSERT_EQ(dialogos->Erros().size(), 1);
    EXPECT_TRUE(dialogos->Erros().at(0).contains(arquivo)) << dialogos->Erros().at(0).toStdString();
    EXPECT_EQ(tnt::LerArquivo(arquivo), antes);
    EXPECT_EQ(j->EditMascara->text(), QStringLiteral("depois"));
    EXPECT_TRUE(j->FChanged());
    // The typed password must still be readable from the row; had it been replaced by its mask or
    // dropped, a second attempt to save would lose it.
    EXPECT_EQ(j->Bases().at(0)->AsText(true),
              QStringLiteral("Servidor/3050:Mirvane -USER SYSDBA -PAS nova"));
}

TEST_F(SettingsFileInTheWindow, DefaultSettingsFileIsBesideTheProgram) {
    // One empty argument, not an empty list, which Abrir would replace with the job file.
    auto j = Abrir({QString()});
    // PastaPrograma() is joined without a separator, so it has to end with one. The extension is
    // added to the whole file name: a program called prog.exe would use prog.exe.tnv.
    const QString esperado = PastaPrograma() +
                             QFileInfo(QCoreApplication::applicationFilePath()).fileName() +
                             QStringLiteral(".tnv");
    EXPECT_EQ(j->FNomeArquivo(), esperado);
    EXPECT_EQ(j->windowTitle(), QStringLiteral("Mirvane - Backup [") + esperado + QLatin1Char(']'));
}

TEST_F(SettingsFileInTheWindow, UnreadableSettingsFileIsReportedAndNotRun) {
    ASSERT_TRUE(QDir().mkpath(arquivo)); // a folder where the file should be
    // Tried in both modes because the unattended one would otherwise start a run by itself. After
    // the error the window still has its one default row and remembers its mode, but no run
    // starts, even with /auto.
    for (bool automatico : {false, true}) {
        dialogos->Vistos.clear();
        auto j = Abrir(automatico ? QStringList{arquivo, QStringLiteral("/auto")}
                                  : QStringList{arquivo});
        ASSERT_EQ(dialogos->Erros().size(), 1);
        EXPECT_TRUE(dialogos->Erros().at(0).contains(arquivo));
        EXPECT_EQ(j->Bases().size(), 1);
        EXPECT_FALSE(j->EmExecucao());
        EXPECT_EQ(j->FModoAutomatico(), automatico);
        j->close();
    }
}

TEST_F(SettingsFileInTheWindow, GarbageFileStillOpens) {
    // 0xFF never occurs in valid UTF-8, so the file opens with one long undecodable line. The
    // sections after it, which also end in a bare line feed instead of CRLF, must still be read,
    // with no error shown.
    QByteArray lixo(20000, '\xff');
    lixo += "\n[nfrmBackup]\nEditHost=h\n[fb_0]\nEditBase=b\n";
    pasta.Escrever(QStringLiteral("job.tnv"), lixo);
    auto j = Abrir();
    EXPECT_TRUE(dialogos->Erros().isEmpty());
    EXPECT_EQ(j->EditHost->text(), QStringLiteral("h"));
    ASSERT_EQ(j->Bases().size(), 1);
    EXPECT_EQ(j->Bases().at(0)->EditBase->text(), QStringLiteral("b"));
}

TEST_F(SettingsFileInTheWindow, ThousandsOfRowsOpenAndSave) {
    QByteArray bytes = "[nfrmBackup]\r\n";
    const int n = 2000;
    for (int i = 0; i < n; ++i) {
        // Only the database and the password are given, so host, port and user are filled from the
        // defaults. The password goes through Criptografar because that is the form a row's
        // section stores.
        bytes += "[fb_" + QByteArray::number(i) + "]\r\nEditBase=b" + QByteArray::number(i) +
                 "\r\nEditSenha=" + Criptografar("p" + QByteArray::number(i)) + "\r\n";
    }
    pasta.Escrever(QStringLiteral("job.tnv"), bytes);
    auto j = Abrir();
    ASSERT_EQ(j->Bases().size(), n);
    // Checking the last row also checks the order. Sections sorted as text would put fb_999 at the
    // end instead of fb_1999.
    EXPECT_EQ(j->Bases().at(n - 1)->AsText(true),
              QStringLiteral("Servidor/3050:b1999 -USER SYSDBA -PAS p1999"));
    j->GravarConfiguracao(arquivo);
    // Read back without a window, so the count is that of the file and not of the rows still on
    // screen.
    TnTrabalho t = TnTrabalho::Padrao();
    tn::tornivo::CarregarConfiguracao(arquivo, t);
    EXPECT_EQ(t.Bases.size(), n);
}

TEST_F(SettingsFileInTheWindow, UnattendedStartRunsWithRestoreFromTheCommandLineOnly) {
    struct Caso {
        QStringList args;
        bool automatico;
        bool restore;
    };
    // The job file stores the restore tick as on in each case. With /auto the tick follows the
    // command line alone, so it goes off unless /restore is there; without /auto the stored tick
    // stands. /autox shows that the switch must match whole and not just by its beginning.
    const Caso casos[] = {
        {{"job.tnv", "/auto"}, true, false},
        {{"job.tnv", "/auto", "/restore"}, true, true},
        {{"job.tnv", "/restore"}, false, true}, // interactive: the stored tick stays
        {{"job.tnv", "/autox"}, false, true},
    };
    pasta.Escrever(QStringLiteral("dados/a.txt"), "a");
    const QString destino = pasta.Caminho() + QStringLiteral("/bk/");
    const QString zip = destino + QStringLiteral("2112311530.zip");
    for (const auto& c : casos) {
        pasta.Escrever(
            QStringLiteral("job.tnv"),
            "[nfrmBackup]\r\nCheckBoxRestore=1\r\nMemoBackup=" + pasta.Caminho().toUtf8() +
                "/dados/\r\nEditDestino=" + destino.toUtf8() + "\r\n");
        // The fixed clock gives each run the same archive name, so an archive left by an earlier
        // case would make a run look done when it was not.
        QFile::remove(zip);
        QStringList args = c.args;
        // The first argument in the table only holds a place; the real path depends on the
        // temporary folder. The table's own copy still labels the failures.
        args[0] = arquivo;
        dialogos->Vistos.clear();
        auto j = Abrir(args);
        EXPECT_EQ(j->FModoAutomatico(), c.automatico) << c.args.join(' ').toStdString();
        EXPECT_EQ(j->CheckBoxRestore->isChecked(), c.restore) << c.args.join(' ').toStdString();
        if (c.automatico) {
            // The run was started by the start-up itself; when it ends well
            // the window closes, having asked and saved nothing.
            ASSERT_TRUE(tnt::Aguardar([&] { return !j->EmExecucao(); }));
            EXPECT_TRUE(dialogos->Vistos.isEmpty()) << dialogos->Vistos.join('|').toStdString();
            EXPECT_FALSE(j->isVisible());
            EXPECT_TRUE(QFile::exists(zip));
        } else {
            EXPECT_FALSE(j->EmExecucao());
            EXPECT_FALSE(QFile::exists(zip));
        }
    }
}

TEST_F(SettingsFileInTheWindow, UnattendedRunThatStopsOnAnErrorLeavesTheWindowOpen) {
    pasta.Escrever(QStringLiteral("job.tnv"), "[nfrmBackup]\r\nCheckBoxUsar7Zip=1\r\nEditDestino=" +
                                                  pasta.Caminho().toUtf8() + "/bk/\r\n");
    // 7-Zip chosen where there is none.
    const QByteArray path = qgetenv("PATH");
    // PATH now holds only the temporary folder, where no 7-Zip was put. It belongs to the whole
    // process, so it must stay changed until the run ends and then be restored.
    qputenv("PATH", pasta.Caminho().toUtf8());
    auto j = Abrir({arquivo, QStringLiteral("/auto")});
    // The result is kept and asserted only after PATH is back, because a failing ASSERT leaves the
    // test at once and later tests would inherit the changed PATH.
    const bool terminou = tnt::Aguardar([&] { return !j->EmExecucao(); });
    qputenv("PATH", path);
    ASSERT_TRUE(terminou);
    ASSERT_EQ(dialogos->Erros().size(), 1);
    EXPECT_TRUE(dialogos->Erros().at(0).contains(QStringLiteral("7-Zip")));
    EXPECT_TRUE(j->isVisible());
    // Nothing is ever saved or asked in this mode.
    j->close();
    EXPECT_FALSE(j->isVisible());
    // Vistos logs questions as well as errors, so equal counts mean that the error was the only
    // thing shown, before and after closing.
    EXPECT_EQ(dialogos->Erros().size(), static_cast<qsizetype>(dialogos->Vistos.size()));
}

TEST_F(SettingsFileInTheWindow, OnlyTheSwitchAsArgumentIsAlsoTheSettingsFile) {
    // The first argument is always taken as the settings file, and the search for the switch
    // includes it, so a lone /auto counts as both.
    auto j = Abrir({QStringLiteral("/auto")});
    EXPECT_EQ(j->FNomeArquivo(), QStringLiteral("/auto"));
    EXPECT_TRUE(j->windowTitle().endsWith(QStringLiteral("[/auto]")));
    EXPECT_TRUE(j->FModoAutomatico());
    EXPECT_EQ(j->MemoBackup->toPlainText(), QStringLiteral("/vOvevuzi/Usuario/"));
    EXPECT_EQ(j->Bases().size(), 1);
    // The start-up began a run here too, so the test waits for it to end before the window is
    // destroyed.
    ASSERT_TRUE(tnt::Aguardar([&] { return !j->EmExecucao(); }));
}
