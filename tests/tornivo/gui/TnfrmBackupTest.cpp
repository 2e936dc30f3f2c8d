// The main window as a user meets it: controls, captions, defaults, what
// marks the job as changed, the FTP fields, the rows, the folder chooser and
// cancel (F1 help is tried in tests/shared/gui).

#include "tornivo/gui/TnfrmBackup.h"

#include "fixtures/TestEnv.h"
#include "shared/programa/Programa.h"
#include "shared/programa/TnErro.h"
#include "tornivo/core/trabalho/Padroes.h"
#include "tornivo/gui/JanelaTeste.h"
#include "tornivo/gui/TfraFbBase.h"
#include "tornivo/gui/TnHostJanela.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

using namespace tn;
using namespace tn::tornivo;

namespace {

// Checks the main window through its real child widgets, reached by object name or through the
// window's own pointers. The setup points the program folder at a temporary one and opens the
// window on a job.tnv that has not been written, so a test starts from the defaults of a new job.
// Several tests save with GravarConfiguracao to clear the changed mark, do one thing and then look
// at FChanged. Dialogs are scripted, and Vistos records the ones shown. The last test sends a
// run's reports from a second thread and checks that they arrive in the controls and dialogs.
struct MainWindow : ::testing::Test {
    tnt::PastaTemporaria pasta;
    std::shared_ptr<tnt::DialogosRoteiro> dialogos = std::make_shared<tnt::DialogosRoteiro>();
    std::unique_ptr<TnfrmBackup> j;

    void SetUp() override {
        DefinirPastaPrograma(pasta.Caminho());
        j = tnt::AbrirJanela({pasta.Arquivo(QStringLiteral("job.tnv"))}, dialogos);
    }
    void TearDown() override {
        // The window goes first, so it is never alive while the program folder is reset to an
        // empty path.
        j.reset();
        DefinirPastaPrograma(QString());
    }
    // Null means either that no child has this name or that the child is of another class than W.
    template <class W> W* Controle(const char* nome) {
        return j->findChild<W*>(QString::fromLatin1(nome));
    }
};

} // namespace

TEST_F(MainWindow, EveryStoredFieldHasItsControl) {
    // The loop follows the job's own field table, so a field added there without a widget of the
    // same object name fails here.
    for (const auto& c : TnTrabalho::Campos()) {
        QWidget* w = Controle<QWidget>(c.Nome);
        ASSERT_NE(w, nullptr) << c.Nome;
        switch (c.Tipo) {
        case TnTipoCampo::Texto:
        case TnTipoCampo::Senha:
            EXPECT_TRUE(qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)) << c.Nome;
            break;
        case TnTipoCampo::Marca:
            EXPECT_NE(qobject_cast<QCheckBox*>(w), nullptr) << c.Nome;
            break;
        case TnTipoCampo::Pagina:
            EXPECT_NE(qobject_cast<QTabWidget*>(w), nullptr) << c.Nome;
            break;
        }
        // The switch accepts either kind of text widget, but hiding what is typed takes echoMode,
        // which QLineEdit has and QPlainTextEdit does not.
        if (c.Tipo == TnTipoCampo::Senha) {
            EXPECT_EQ(qobject_cast<QLineEdit*>(w)->echoMode(), QLineEdit::Password) << c.Nome;
        }
    }
    EXPECT_EQ(j->objectName(), QStringLiteral("nfrmBackup"));
}

TEST_F(MainWindow, CaptionsHintsAndDefaults) {
    EXPECT_TRUE(j->windowTitle().startsWith(QStringLiteral("Mirvane - Backup [")));
    struct Caso {
        const char* nome;
        const char* texto;
        const char* dica;
    };
    // Texts include the "&" of their accelerators, as text() returns them, and an empty dica
    // demands that the control has no hint.
    const Caso botoes[] = {
        {"ButtonAdd", "Ad&icionar", ""},
        {"ButtonDel", "Deleta&r", ""},
        {"ButtonProcurarDestino", "...", ""},
        {"ButtonAgendar", "&Agendar tarefa", ""},
        {"ButtonIniciarTornivo", "&Iniciar", "Iniciar o Tornivo"},
        {"ButtonCancelarTornivo", "&Cancelar", "Cancelar o Tornivo"},
        {"CheckBoxDelLocal", "Deletar backup da primeira linha do destino", ""},
        {"CheckBoxUsar7Zip", "Usar 7 Zip", ""},
        {"CheckBoxHibernar", "Hibernar ao finalizar", ""},
        {"CheckBoxRestore", "Restore ao Finalizar",
         "Marque esta opção se deseja que seja efetuado um Restore automaticamene no final do "
         "Backup"},
        {"CheckBoxCopiarServidor", "Copiar p/ Servidor FTP", ""},
        {"CheckBoxModoPassivo", "Modo Passivo", ""},
        {"CheckBoxFtpTls", "Usar TLS", ""},
        {"CheckBoxEnviarEmail", "Enviar p/ Email", ""},
        {"CheckBoxEmailTls", "Usar TLS", ""},
    };
    for (const auto& c : botoes) {
        auto* b = Controle<QAbstractButton>(c.nome);
        ASSERT_NE(b, nullptr) << c.nome;
        // The table holds UTF-8 bytes, and hints such as "opção" would not match if they were read
        // as Latin-1.
        EXPECT_EQ(b->text(), QString::fromUtf8(c.texto)) << c.nome;
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(c.dica)) << c.nome;
        // Check boxes are QAbstractButtons too, so one table serves both kinds. The cast singles
        // them out, since they must also start unticked in a new job.
        if (auto* m = qobject_cast<QCheckBox*>(b)) {
            EXPECT_FALSE(m->isChecked()) << c.nome;
        }
    }
    EXPECT_EQ(j->MemoLinhaComando->toolTip(),
              QStringLiteral("Linhas de comando para serem executadas"));
    EXPECT_EQ(j->MemoBackup->toolTip(),
              QStringLiteral("Arquivos e/ou pastas para Tornivo, uses _{nome} para dividir em mais "
                             "arquivos."));
    EXPECT_TRUE(j->MemoExclusao->toolTip().startsWith(
        QStringLiteral("Extensões ou arquivos para serem ignorados no Tornivo (exemplo *.dcu)")));
    EXPECT_EQ(j->MemoBackup->toPlainText(), OrigemPadrao());
    EXPECT_EQ(j->EditDestino->toPlainText(), DestinoPadrao());
    EXPECT_EQ(j->EditMascara->text(), QStringLiteral("YYMMDDHHNN"));
    for (QPlainTextEdit* m :
         {j->MemoLinhaComando, j->MemoBackup, j->MemoExclusao, j->EditDestino}) {
        EXPECT_EQ(m->lineWrapMode(), QPlainTextEdit::NoWrap) << m->objectName().toStdString();
    }
    // FTP is the first page, yet a new job opens on the second one, Email.
    EXPECT_EQ(j->PageControl1->currentIndex(), 1);
    EXPECT_EQ(j->PageControl1->tabText(0), QStringLiteral("FTP "));
    EXPECT_EQ(j->PageControl1->tabText(1), QStringLiteral("Email"));
    EXPECT_EQ(j->PageControl1->tabPosition(), QTabWidget::West);
    EXPECT_EQ(j->Label7->text(), QStringLiteral("Arquivos"));
    // Neither button may take the focus on a click, because the delete button works on the row
    // that holds the focus at that moment.
    EXPECT_EQ(j->ButtonAdd->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(j->ButtonDel->focusPolicy(), Qt::NoFocus);
    // A new job: one default row, its password shown until the first save.
    ASSERT_EQ(j->Bases().size(), 1);
    EXPECT_EQ(j->Bases().at(0)->Dados(), TnDadosBase::Padrao());
    EXPECT_FALSE(j->Bases().at(0)->SenhaOculta());
    EXPECT_FALSE(j->FChanged());
    // The focus starts outside the rows; the row test counts on this for its first click on the
    // delete button.
    EXPECT_EQ(j->focusWidget(), j->ButtonIniciarTornivo);

    // The labels' accelerators lead to their fields, the first one to the rows.
    const QList<QLabel*> rotulos = j->findChildren<QLabel*>();
    // Looks a label up by its whole text, "&" included. The result is null both for a label that
    // does not exist and for one without a companion, so either case fails the comparisons below.
    auto companheiro = [&](const QString& texto) -> QWidget* {
        for (QLabel* l : rotulos) {
            if (l->text() == texto) {
                return l->buddy();
            }
        }
        return nullptr;
    };
    EXPECT_EQ(companheiro(QStringLiteral("Arquivos &Firebird para Backup (gbak deve estar "
                                         "instalado: firebird3.0-utils)")),
              j->Bases().at(0)->EditServidor);
    EXPECT_EQ(companheiro(QStringLiteral("&Linhas de Comando")), j->MemoLinhaComando);
    EXPECT_EQ(companheiro(QStringLiteral("&Pastas/Arquivos para Backup")), j->MemoBackup);
    EXPECT_EQ(companheiro(QStringLiteral("Pastas/Arquivos para &EXCLUSÃO do Tornivo")),
              j->MemoExclusao);
    EXPECT_EQ(companheiro(QStringLiteral("Pastas &Destinos Backup")), j->EditDestino);
}

TEST_F(MainWindow, BandsAreResizableAndTheSourcesTakeTheRest) {
    auto* bandas = j->findChild<QSplitter*>(QStringLiteral("SplitterBandas"));
    ASSERT_NE(bandas, nullptr);
    ASSERT_EQ(bandas->count(), 5);
    EXPECT_EQ(j->size(), QSize(777, 639));
    const QList<int> antes = bandas->sizes();
    j->resize(777, 839);
    // The resize has to reach the splitter before its sizes are read again.
    QCoreApplication::processEvents();
    const QList<int> depois = bandas->sizes();
    // The window grows by 839 - 639 = 200 pixels. Band 2 takes them all, and the loop below checks
    // that the other four keep their height.
    EXPECT_EQ(depois.at(2) - antes.at(2), 200);
    for (int i : {0, 1, 3, 4}) {
        EXPECT_EQ(depois.at(i), antes.at(i)) << i;
    }
}

TEST_F(MainWindow, RetentionFieldsSitUnderTheDestinationsAndTakeWholeNumbersOnly) {
    for (QLineEdit* e : {j->EditManterUltimos, j->EditManterDias}) {
        EXPECT_TRUE(e->text().isEmpty()) << "a new job keeps every backup";
        // Keys are sent one by one so that the field's own input check sees them: of 1, a, - and 4
        // the digits stay, which makes "14".
        QTest::keyClicks(e, QStringLiteral("1a-4"));
        EXPECT_EQ(e->text(), QStringLiteral("14"));
    }
    QStringList rotulos;
    for (QLabel* l : j->findChildren<QLabel*>()) {
        if (l->buddy() == j->EditManterUltimos || l->buddy() == j->EditManterDias) {
            rotulos << l->text();
        }
    }
    // findChildren follows the object tree and not the layout, so the texts are sorted before
    // comparing; "Manter b" comes before "Manter o".
    rotulos.sort();
    EXPECT_EQ(rotulos, (QStringList{QStringLiteral("Manter backups dos últimos N dias"),
                                    QStringLiteral("Manter os últimos N backups")}));
    EXPECT_EQ(j->Trabalho().EditManterUltimos, QStringLiteral("14"));
}

TEST_F(MainWindow, EditsMarkTheJobAsChanged) {
    // Makes one small edit that suits the kind of widget. setText is not held to a validator, so
    // the appended "x" also changes fields in which a user can type digits only.
    const auto editar = [&](QWidget* w) {
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->setText(e->text() + QLatin1Char('x'));
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
            m->appendPlainText(QStringLiteral("x"));
        } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
            c->click();
        }
    };
    for (const auto& c : TnTrabalho::Campos()) {
        // The page field is left out because switching pages must not count as an edit, which is
        // checked further down.
        if (c.Tipo == TnTipoCampo::Pagina) {
            continue;
        }
        // Saving clears the changed mark before each field. Without it the mark left by the
        // previous field would hide one that is not connected.
        j->GravarConfiguracao(pasta.Arquivo(QStringLiteral("limpo.tnv")));
        ASSERT_FALSE(j->FChanged());
        editar(Controle<QWidget>(c.Nome));
        EXPECT_TRUE(j->FChanged()) << c.Nome;
    }
    // Rows: every edit of a row.
    TfraFbBase* row = j->Bases().at(0);
    for (QLineEdit* e :
         {row->EditServidor, row->EditPorta, row->EditBase, row->EditUser, row->EditSenha}) {
        j->GravarConfiguracao(pasta.Arquivo(QStringLiteral("limpo.tnv")));
        editar(e);
        EXPECT_TRUE(j->FChanged()) << e->objectName().toStdString();
    }
    // The visible page is saved but is no edit.
    j->GravarConfiguracao(pasta.Arquivo(QStringLiteral("limpo.tnv")));
    // The job opened on page 1, so going to page 0 is a real switch and not a call without effect.
    j->PageControl1->setCurrentIndex(0);
    EXPECT_FALSE(j->FChanged());
    // Adding and deleting rows.
    j->ButtonAdd->click();
    // Only the adding is checked here; the mark set by a deletion is checked in the row test.
    EXPECT_TRUE(j->FChanged());
}

TEST_F(MainWindow, FtpFieldsFollowTheirCheckBox) {
    QWidget* campos[] = {j->EditHost, j->EditDiretorio, j->EditUsuario, j->EditSenhaServidor};
    // Applied right after the load: a job without FTP shows them disabled.
    for (QWidget* w : campos) {
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    }
    j->CheckBoxCopiarServidor->click();
    for (QWidget* w : campos) {
        EXPECT_TRUE(w->isEnabled());
    }
    j->CheckBoxCopiarServidor->click();
    // The FTP box is off again here. Ticking the boxes beside it must not wake the four FTP
    // fields.
    j->CheckBoxModoPassivo->click();
    j->CheckBoxEnviarEmail->click();
    for (QWidget* w : campos) {
        EXPECT_FALSE(w->isEnabled());
    }
    // These three stay usable with FTP copying off: two options of the FTP page and the e-mail
    // host do not depend on that box.
    EXPECT_TRUE(j->CheckBoxModoPassivo->isEnabled());
    EXPECT_TRUE(j->EditEmailHost->isEnabled());
    EXPECT_TRUE(j->CheckBoxFtpTls->isEnabled());
}

TEST_F(MainWindow, RowsAreAddedInOrderAndDeletedWhereTheFocusIs) {
    j->ButtonDel->click(); // the focus is on the start button: nothing happens
    ASSERT_EQ(j->Bases().size(), 1);
    for (int i = 1; i <= 3; ++i) {
        TfraFbBase* nova = j->AdicionarBase();
        nova->EditBase->setText(QStringLiteral("base%1").arg(i));
        EXPECT_TRUE(nova->objectName().isEmpty());
    }
    // Rows get their final position and width when pending layout events are handled, so geometry
    // is read after this.
    QCoreApplication::processEvents();
    const QList<TfraFbBase*> rows = j->Bases();
    ASSERT_EQ(rows.size(), 4);
    for (int i = 1; i < 4; ++i) {
        // bottom() is the last pixel inside a row. A row at y 0 that is 20 high has bottom 19, so
        // the next one at 21 leaves pixel 20 free.
        EXPECT_EQ(rows.at(i)->y(), rows.at(i - 1)->geometry().bottom() + 2) << i; // 1 pixel apart
        EXPECT_EQ(rows.at(i)->width(), j->ScrollBoxFb->viewport()->width());
    }
    // Each row becomes server/port:base and the user, ended by CR LF, the last row included. The
    // password does not appear in this text.
    EXPECT_EQ(j->BasesComoTexto(), QStringLiteral("Servidor/3050:Mirvane -USER SYSDBA\r\n"
                                                  "Servidor/3050:base1 -USER SYSDBA\r\n"
                                                  "Servidor/3050:base2 -USER SYSDBA\r\n"
                                                  "Servidor/3050:base3 -USER SYSDBA\r\n"));

    // With the focus in a memo outside the rows, the delete button has no row to act on and all
    // four stay.
    j->MemoBackup->setFocus();
    j->ButtonDel->click();
    EXPECT_EQ(j->Bases().size(), 4);

    // The user clicks into the third row, then on "Deletar": the focus stays.
    QTest::mouseClick(rows.at(2)->EditPorta, Qt::LeftButton);
    // Clears the mark so that the check after the click sees the deletion alone.
    j->GravarConfiguracao(pasta.Arquivo(QStringLiteral("x.tnv")));
    QTest::mouseClick(j->ButtonDel, Qt::LeftButton);
    EXPECT_TRUE(j->FChanged());
    ASSERT_EQ(j->Bases().size(), 3);
    // The rows were Mirvane, base1, base2 and base3. Index 2 held base2, so base3 moves up into
    // its place.
    EXPECT_EQ(j->Bases().at(2)->EditBase->text(), QStringLiteral("base3"));

    while (!j->Bases().isEmpty()) {
        // The focus is put into a row before each click. Without a focused row the button deletes
        // nothing, and this loop would not end.
        j->Bases().at(0)->EditUser->setFocus();
        j->ButtonDel->click();
    }
    EXPECT_EQ(j->BasesComoTexto(), QString());
    // With no row left, and in a job of no rows, the label keeps a
    // companion, or it shows its "&" as text.
    const auto semLinhas = [](TnfrmBackup& janela) {
        for (QLabel* l : janela.findChildren<QLabel*>()) {
            if (l->text().startsWith(QStringLiteral("Arquivos &Firebird"))) {
                EXPECT_EQ(l->buddy(), janela.ScrollBoxFb);
            }
        }
    };
    semLinhas(*j);
    // This file has settings but no rows. It must open with none, unlike a new job, which gets one
    // default row.
    const QString arquivo =
        pasta.Escrever(QStringLiteral("sem_bases.tnv"), "[nfrmBackup]\r\nMemoBackup=/dados/\r\n");
    auto outros = std::make_shared<tnt::DialogosRoteiro>();
    auto outra = tnt::AbrirJanela({arquivo}, outros);
    ASSERT_TRUE(outra->Bases().isEmpty());
    semLinhas(*outra);
}

TEST_F(MainWindow, FolderChooserReplacesOnlyTheFirstDestination) {
    // The folder that the scripted chooser returns, until it is changed below.
    dialogos->Pasta = QStringLiteral("/d/bk");
    j->EditDestino->setPlainText(QStringLiteral("/c/a/\n/e/b/"));
    j->ButtonProcurarDestino->click();
    // The first line is replaced by the path as chosen, with no slash added, and the second line
    // keeps its own.
    EXPECT_EQ(j->EditDestino->toPlainText(), QStringLiteral("/d/bk\n/e/b/"));
    EXPECT_EQ(dialogos->Vistos.last(), QStringLiteral("pasta: Selecione o Diretório/Pasta:"));

    j->EditDestino->clear();
    j->ButtonProcurarDestino->click();
    // With no destination yet, the chosen folder becomes the single line, without a line break
    // after it.
    EXPECT_EQ(j->EditDestino->toPlainText(), QStringLiteral("/d/bk"));

    dialogos->Pasta.clear(); // cancelled
    // Saved first, so that a mark found after the cancelled choice could only come from the
    // button.
    j->GravarConfiguracao(pasta.Arquivo(QStringLiteral("x.tnv")));
    j->ButtonProcurarDestino->click();
    EXPECT_EQ(j->EditDestino->toPlainText(), QStringLiteral("/d/bk"));
    EXPECT_FALSE(j->FChanged());
}

TEST_F(MainWindow, CancelWithNothingRunningAsksNothing) {
    j->ButtonCancelarTornivo->click();
    EXPECT_TRUE(dialogos->Vistos.isEmpty());
    // Nor is a cancel left behind for the next run.
    EXPECT_FALSE(j->Execucao().Cancelado());
}

TEST(WindowCreation, FileTypeRegistrationFailureIsIgnored) {
    int chamadas = 0;
    TnDependencias dependencias;
    dependencias.dialogos = std::make_shared<tnt::DialogosRoteiro>();
    // Counts before it throws. The count shows that registration was really tried; without it the
    // test would also pass if the window never called this.
    dependencias.registrarTipo = [&] {
        ++chamadas;
        throw TnErro(QStringLiteral("Não foi possível criar o registro da extensão tnv!"));
    };
    // An exception that left the constructor would end the test as a failure, so reaching the next
    // line shows that it was handled inside.
    TnfrmBackup j({QStringLiteral("x")}, dependencias);
    EXPECT_EQ(chamadas, 1);
}

TEST_F(MainWindow, TheRunReportsFromItsOwnThreadThroughTheWindow) {
    TnHostJanela host(*j);
    dialogos->Respostas = {true};
    bool resposta = false;
    bool respondeuNaJanela = false;
    // QThread::create hands the thread object to the caller, hence the unique_ptr. The lambda
    // writes to locals by reference, and they are read after the thread has finished.
    std::unique_ptr<QThread> run(QThread::create([&] {
        host.Status(QStringLiteral("Arquivo: /dados/a.txt"));
        host.Progresso(50, 200);
        host.CampoAlterado(QStringLiteral("EditDestino"), QStringLiteral("/bk/\n/copia/"));
        resposta = host.Pergunta(QStringLiteral("Repetir as cópias?"), QStringLiteral("Mirvane"));
        // True when this code runs outside the window's thread, which shows that the reports above
        // really crossed from one thread to another.
        respondeuNaJanela = QThread::currentThread() != j->thread();
        host.Mensagem(QStringLiteral("Não Copiado: [1]/copia/x.zip"));
    }));
    run->start();
    // Polls for the end instead of calling QThread::wait, which would block this thread. Calls
    // queued for the window need its event loop to go on, the question among them.
    ASSERT_TRUE(tnt::Aguardar([&] { return run->isFinished(); }));
    EXPECT_TRUE(resposta);
    EXPECT_TRUE(respondeuNaJanela);
    EXPECT_EQ(j->Label7->text(), QStringLiteral("Arquivo: /dados/a.txt"));
    // 50 of 200 is a quarter, so four times the value must equal the maximum, whatever scale the
    // bar uses.
    EXPECT_EQ(j->ProgressBarTornivo->value() * 4, j->ProgressBarTornivo->maximum());
    EXPECT_EQ(j->EditDestino->toPlainText(), QStringLiteral("/bk/\n/copia/"));
    // A field changed by the run counts as an edit, just as if the user had typed it.
    EXPECT_TRUE(j->FChanged());
    EXPECT_EQ(dialogos->Vistos,
              (QStringList{QStringLiteral("pergunta: Repetir as cópias?"),
                           QStringLiteral("mensagem: Não Copiado: [1]/copia/x.zip")}));
}
