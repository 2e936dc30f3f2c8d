/*
 * Drives the Firebird tuning window through its own widgets, found by object name, and checks what
 * it shows and what it saves. TuningWindow builds a new window for each test and hands it a
 * recording query function, a directory locator and an error sink. Setting a field makes the
 * window recalculate, so tests fill inputs first and then read labels, memo and button. Queries
 * run off the GUI thread, so their results are read only after AguardarConsulta, or after events
 * have been pumped by hand. The save tests go on to compare the configuration file and its copy on
 * disk.
 */
#include "fendral/gui/TnfrmFirebirdConf.h"

#include "fendral/gui/ApoioJanela.h"
#include "fixtures/BancoFirebird.h"
#include "fixtures/ServidorFirebird.h"
#include "fixtures/TestEnv.h"
#include "fixtures/TnRelogioDeTeste.h"
#include "shared/platform/InfoMaquina.h"
#include "shared/programa/TnErro.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>

using namespace tn;
using namespace tn::fendral;

namespace {

// Records every query and answers with a fixed page size (or fails).
struct ConsultorFalso {
    // Held by shared_ptr for two reasons: a std::mutex cannot be copied, and copies of this struct
    // must lock the same one, because queries append from a worker thread while the test reads
    // from its own.
    std::shared_ptr<std::mutex> trava = std::make_shared<std::mutex>();
    // Shared between copies, so requests recorded by the installed function are visible through
    // the test's FConsultor.
    std::shared_ptr<QList<TnParametrosConexao>> pedidos =
        std::make_shared<QList<TnParametrosConexao>>();
    qint64 pagina = 4096;
    // Includes the query's own connection: 3 here is shown by the window as 2 others.
    qint64 usuarios = 3;
    QString erro;

    TnConsultor Funcao() const {
        // Captures a copy. The lock and the request list stay shared, but pagina, usuarios and
        // erro are frozen at this moment, so a test that changes one of them must call
        // DefinirConsultor again.
        return [*this](const TnParametrosConexao& p) {
            {
                // The lock covers the append alone and is released before any throw or answer is
                // prepared.
                std::lock_guard<std::mutex> l(*trava);
                pedidos->append(p);
            }
            // Checked after recording, so a query that fails still counts in Quantos.
            if (!erro.isEmpty()) {
                throw TnErro(erro);
            }
            TnInfoBase i;
            i.tamanhoPagina = pagina;
            i.usuarios = usuarios;
            i.versao = QStringLiteral("3.0.11");
            return i;
        };
    }
    qsizetype Quantos() const {
        std::lock_guard<std::mutex> l(*trava);
        return pedidos->size();
    }
    TnParametrosConexao Ultimo() const {
        std::lock_guard<std::mutex> l(*trava);
        // Needs at least one recorded request, since back() on an empty list is undefined; callers
        // check Quantos first.
        return pedidos->back();
    }
};

class TuningWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before the window is built, because Qt allows no widget without an application
        // object.
        tnt::App();
        FJanela = std::make_unique<TnfrmFirebirdConf>(QStringLiteral("plumtrove"));
        FJanela->DefinirConsultor(FConsultor.Funcao());
        // Reads FRaiz when called, not now, so a test may set the directory after SetUp as long as
        // it does so before ticking nCheckBoxEhServidor.
        FJanela->DefinirLocalizadorFirebird([this] { return FRaiz; });
        // Messages are collected in FErros instead of opening a dialog, which would block the test
        // waiting for a click.
        FJanela->DefinirMostrarErro([this](const QString& t) { FErros.append(t); });
    }
    template <class T> T* c(const char* nome) {
        // Both the object name and the type T must match, so renaming a widget or changing its
        // class makes the lookup fail here.
        T* w = FJanela->findChild<T*>(QString::fromLatin1(nome));
        // EXPECT and not ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_NE(w, nullptr) << nome;
        return w;
    }
    QLineEdit* e(const char* nome) { return c<QLineEdit>(nome); }
    QString l(const char* nome) { return c<QLabel>(nome)->text(); }
    QString Memo() { return c<QPlainTextEdit>("Memo1")->toPlainText(); }
    bool Salvar() { return c<QPushButton>("ButtonSalvarConfiguracoes")->isEnabled(); }
    void Pagina(const char* texto) {
        auto* combo = c<QComboBox>("ComboBoxPageSize");
        // findText gives -1 for a text the list lacks, and setCurrentIndex(-1) clears the
        // selection. The text is decoded as UTF-8 for the sake of "Não sei".
        combo->setCurrentIndex(combo->findText(QString::fromUtf8(texto)));
    }
    QList<bool> Marcadas() {
        // One entry per CPU in list order, so index 0 is the CPU the window calls CPU 1.
        QList<bool> r;
        auto* lista = c<QListWidget>("nCheckListBoxCPU");
        for (int i = 0; i < lista->count(); ++i) {
            r.append(lista->item(i)->checkState() == Qt::Checked);
        }
        return r;
    }
    // The machine of the worked example: 4 GB, half for Firebird, 4 CPUs.
    void Maquina() {
        // Setting the texts is enough to get a proposal; there is no separate call to calculate.
        // The 20 users change the result only in Classic mode.
        e("nEditMemoria")->setText(QStringLiteral("4096"));
        e("nEditPerc")->setText(QStringLiteral("50"));
        e("nEditQuantCPU")->setText(QStringLiteral("4"));
        e("nEditQuantUsuario")->setText(QStringLiteral("20"));
        Pagina("8192");
    }

    ConsultorFalso FConsultor;
    QString FRaiz;
    QStringList FErros;
    // Declared last so that it is destroyed first: the functions given to the window in SetUp
    // refer to FRaiz and FErros, which must outlive it.
    std::unique_ptr<TnfrmFirebirdConf> FJanela;
};

// Half of 4096 MB is 2147483648 bytes. One ninth of that, 238609294, holds 29127 whole pages of
// 8192 bytes; the other eight ninths are TempCacheLimit. The last line adds up what is really
// used: 29127 * 8192 + 1908874354 = 2147482738, just short of 2048 MB and so cut to 2047.
const QString PropostaSuper = QStringLiteral(
    "DefaultDbCachePages = 29127\nTempBlockSize = 1048576\nTempCacheLimit = 1908874354\n"
    "LockMemSize = 3145728\n#Memoria Maxima: 2147482738 2047 MB");

} // namespace

// Pins the state before any input: the constructor's argument ends up in the password field, no
// page size is chosen, and saving is disabled because there is no proposal yet.
TEST_F(TuningWindow, StartsEmptyWithItsDefaults) {
    EXPECT_EQ(FJanela->windowTitle(), QStringLiteral("nfrmFirebirdConf"));
    EXPECT_EQ(FJanela->size(), QSize(706, 642));
    EXPECT_EQ(e("nEditArquivo")->text(), QStringLiteral("/vovevuzi/mirvane.fdb"));
    EXPECT_EQ(e("nEditUsuario")->text(), QStringLiteral("SYSDBA"));
    EXPECT_EQ(e("nEditSenha")->text(), QStringLiteral("plumtrove"));
    EXPECT_EQ(e("nEditSenha")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(e("nEditMemoria")->text().isEmpty());
    EXPECT_EQ(c<QComboBox>("ComboBoxPageSize")->currentIndex(), -1);
    // The tests rely on these four: "Não sei", 4096, 8192 and 16384.
    EXPECT_EQ(c<QComboBox>("ComboBoxPageSize")->count(), 4);
    EXPECT_EQ(l("LabelFireBird"), QStringLiteral("Versão: "));
    EXPECT_FALSE(Salvar());
    EXPECT_FALSE(c<QLabel>("LabelButtonSalvarConfiguracoes")->isEnabled());
    EXPECT_EQ(c<QCheckBox>("nCheckBoxEhServidor")->text(),
              QStringLiteral("Esta máquina é o servidor do bando de dados firebird?"));
    EXPECT_TRUE(Memo().isEmpty());
    EXPECT_EQ(FConsultor.Quantos(), 0) << "no start-up work";
}

// Follows one machine through three states: the shared-process mode, Classic, and Classic with an
// input that allows no result.
TEST_F(TuningWindow, WorkedExampleSuperServerThenClassic) {
    Maquina();
    EXPECT_EQ(Marcadas(), QList<bool>({false, true, true, true}))
        << "the first CPU left to the system";
    EXPECT_EQ(Memo(), PropostaSuper);
    EXPECT_TRUE(Salvar());
    EXPECT_TRUE(c<QLabel>("LabelButtonSalvarConfiguracoes")->isEnabled());
    EXPECT_EQ(l("nLabelMemFB"), QStringLiteral("2048 MB"));
    // Bit n stands for list entry n, so leaving out the first CPU of four gives binary 1110.
    EXPECT_EQ(FJanela->FCpuAffinityMask, 0b1110);
    EXPECT_EQ(l("LabelCPUsMarcadas"),
              QStringLiteral("Processadores marcados: CPU 2, CPU 3, CPU 4"));

    c<QCheckBox>("nCheckBoxClassic")->setChecked(true);
    EXPECT_EQ(Marcadas(), QList<bool>({true, true, true, true}));
    // Classic divides the memory among the 20 users first: 107374182 bytes each, a ninth of which
    // holds 1456 pages of 8192. The total multiplies back: (1456 * 8192 + 95443717) * 20 =
    // 2147425380.
    EXPECT_EQ(Memo(), QStringLiteral("DefaultDbCachePages = 1456\nTempBlockSize = 1048576\n"
                                     "TempCacheLimit = 95443717\nLockMemSize = 3145728\n"
                                     "#Memoria Maxima: 2147425380 2047 MB"));

    // A failed calculation has to clear what the previous one left, meaning the memo, the button
    // and the list of marked CPUs.
    e("nEditQuantUsuario")->setText(QStringLiteral("0"));
    EXPECT_TRUE(Memo().isEmpty()) << "Classic with no users divides by zero";
    EXPECT_FALSE(Salvar());
    EXPECT_TRUE(l("LabelCPUsMarcadas").isEmpty()) << "a mask from before the failure";
}

// Takes away one required input at a time and checks that the old proposal goes with it, then that
// an unsuccessful query does not bring it back.
TEST_F(TuningWindow, NoProcessorOrNoPageSizeMeansNoProposal) {
    Maquina();
    auto* lista = c<QListWidget>("nCheckListBoxCPU");
    for (int i = 0; i < lista->count(); ++i) {
        lista->item(i)->setCheckState(Qt::Unchecked);
    }
    EXPECT_TRUE(Memo().isEmpty());
    EXPECT_FALSE(Salvar());
    // One marked CPU is enough for a proposal, whichever it is.
    lista->item(3)->setCheckState(Qt::Checked);
    EXPECT_FALSE(Memo().isEmpty());

    e("nEditPerc")->setText(QStringLiteral("50,5"));
    EXPECT_TRUE(l("nLabelMemFB").isEmpty()) << "the label needs whole numbers";
    e("nEditPerc")->setText(QStringLiteral("50"));

    // The server's messages run to several lines; the label keeps to one.
    FConsultor.erro = QStringLiteral("Unable to complete network request to host \"x\".\n"
                                     "-Failed to establish a connection.");
    // Installed again because the function set in SetUp carries the empty erro it was copied with.
    FJanela->DefinirConsultor(FConsultor.Funcao());
    // Choosing "Não sei" starts the query. Until it answers the page size is unknown, so the memo
    // is already empty on the next line.
    Pagina("Não sei");
    EXPECT_TRUE(Memo().isEmpty());
    // The wait succeeds although the query throws: it reports that the query ended, not that it
    // worked.
    ASSERT_TRUE(FJanela->AguardarConsulta());
    EXPECT_EQ(l("nLabelInfoConexao"),
              QStringLiteral("Unable to complete network request to host \"x\". -Failed to "
                             "establish a connection."));
    // The tooltip keeps the line breaks which the label replaces with spaces.
    EXPECT_EQ(c<QLabel>("nLabelInfoConexao")->toolTip(), FConsultor.erro);
    EXPECT_TRUE(Memo().isEmpty()) << "no proposal until a page size is known";
}

// Follows an answer into the window, then checks which later edits cause a new query: a changed
// connection or login does, an unchanged one does not.
TEST_F(TuningWindow, NaoSeiLearnsThePageSizeFromTheDatabase) {
    Maquina();
    e("nEditServidor")->setText(QStringLiteral("LocalHost"));
    e("nEditPorta")->setText(QStringLiteral("3050"));
    Pagina("Não sei");
    ASSERT_TRUE(FJanela->AguardarConsulta());
    ASSERT_EQ(FConsultor.Quantos(), 1);
    // The form is server/port:path, with the server's letter case kept as typed.
    EXPECT_EQ(FConsultor.Ultimo().conexao, QStringLiteral("LocalHost/3050:/vovevuzi/mirvane.fdb"));
    EXPECT_EQ(FConsultor.Ultimo().usuario, QStringLiteral("SYSDBA"));
    EXPECT_EQ(FConsultor.Ultimo().senha, QStringLiteral("plumtrove"));
    EXPECT_EQ(c<QComboBox>("ComboBoxPageSize")->currentText(), QStringLiteral("4096"));
    // The query reports 3 users and its own connection is taken off.
    EXPECT_EQ(l("nLabelConectados"), QStringLiteral("Agora tem: 2"));
    EXPECT_EQ(l("LabelFireBird"), QStringLiteral("Versão: 3.0.11"));
    EXPECT_EQ(l("LabelBase"), QStringLiteral("LocalHost/3050:/vovevuzi/mirvane.fdb"));
    EXPECT_TRUE(l("nLabelInfoConexao").isEmpty());
    // With pages of 4096 the same ninth of the memory holds 58254 of them, twice the 29127 of the
    // 8192 case, so the proposal was recalculated with the learned size.
    EXPECT_TRUE(Memo().startsWith(QStringLiteral("DefaultDbCachePages = 58254\n")))
        << Memo().toStdString();
    EXPECT_TRUE(Salvar());

    // The same connection again with a page size known: nothing to ask.
    e("nEditUsuario")->editingFinished();
    // Also returns true when no query is under way.
    ASSERT_TRUE(FJanela->AguardarConsulta());
    EXPECT_EQ(FConsultor.Quantos(), 1);
    // A password that differs only in case is another password.
    e("nEditSenha")->setText(QStringLiteral("PLUMTROVE"));
    e("nEditSenha")->editingFinished();
    ASSERT_TRUE(FJanela->AguardarConsulta());
    EXPECT_EQ(FConsultor.Quantos(), 2);
    // A page size the list lacks leaves nothing selected.
    FConsultor.pagina = 1024;
    FJanela->DefinirConsultor(FConsultor.Funcao());
    // A new server makes this another connection, so the window asks again. The reply of 1024 is
    // not in the list, which clears the selection and with it the proposal.
    e("nEditServidor")->setText(QStringLiteral("outro"));
    e("nEditServidor")->editingFinished();
    ASSERT_TRUE(FJanela->AguardarConsulta());
    EXPECT_EQ(c<QComboBox>("ComboBoxPageSize")->currentIndex(), -1);
    EXPECT_TRUE(Memo().isEmpty());
}

// Stands for a user typing: each setText changes the path, and only the final one may reach the
// server.
TEST_F(TuningWindow, TypingThePathQueriesOnceItPauses) {
    for (const char* parcial : {"/d", "/da", "/dad", "/dados/m.fdb"}) {
        e("nEditArquivo")->setText(QString::fromLatin1(parcial));
    }
    // No event loop has run since the edits, so a pause timer cannot have fired yet.
    EXPECT_EQ(FConsultor.Quantos(), 0);
    ASSERT_TRUE(FJanela->AguardarConsulta());
    ASSERT_EQ(FConsultor.Quantos(), 1);
    // With no server given the connection is the bare path, without the "server:" part.
    EXPECT_EQ(FConsultor.Ultimo().conexao, QStringLiteral("/dados/m.fdb"));

    // Leaving the field does not wait for the pause.
    e("nEditArquivo")->setText(QStringLiteral("/dados/n.fdb"));
    e("nEditArquivo")->editingFinished();
    EXPECT_TRUE(FJanela->ConsultaPendente());
    ASSERT_TRUE(FJanela->AguardarConsulta());
    // Two and not three: the pause begun by setText does not add a query of its own to the one
    // editingFinished started.
    EXPECT_EQ(FConsultor.Quantos(), 2);
}

// Two queries overlap and the older one answers last, with an error. Its answer must be dropped,
// or the window would describe a server the user has already replaced.
TEST_F(TuningWindow, OnlyTheLatestAnswerIsShown) {
    // The state is shared by value with the query function, so a query thread still running when
    // the test ends does not touch dead locals.
    auto liberar = std::make_shared<std::promise<void>>();
    std::shared_future<void> liberado = liberar->get_future().share();
    auto chamadas = std::make_shared<std::atomic<int>>(0);
    auto antigaRespondeu = std::make_shared<std::atomic<bool>>(false);
    FJanela->DefinirConsultor(
        [liberado, chamadas, antigaRespondeu](const TnParametrosConexao& p) -> TnInfoBase {
            chamadas->fetch_add(1);
            // No port is set in this test, so the server name is followed directly by the colon.
            if (p.conexao.startsWith(QStringLiteral("lento:"))) {
                // Blocks the thread of this query only; the loop below could not go on if it ran
                // in the GUI thread.
                liberado.wait(); // the first server answers late
                antigaRespondeu->store(true);
                throw TnErro(QStringLiteral("resposta antiga de ") + p.conexao);
            }
            TnInfoBase i;
            i.tamanhoPagina = 8192;
            i.versao = QStringLiteral("nova");
            return i;
        });
    e("nEditServidor")->setText(QStringLiteral("lento"));
    e("nEditServidor")->editingFinished();
    e("nEditServidor")->setText(QStringLiteral("rapido"));
    e("nEditServidor")->editingFinished();
    // Calls are counted on entry, so 2 means the second query started while the first was still
    // held back. Events are pumped to let the window do its part.
    while (chamadas->load() < 2) {
        QCoreApplication::processEvents();
    }
    // Gives the quick answer time to finish before the slow one is let go, which fixes the order
    // under test.
    QThread::msleep(50);
    liberar->set_value();
    ASSERT_TRUE(FJanela->AguardarConsulta());
    // AguardarConsulta waits for the current query only, so the end of the old one is watched
    // through its own flag.
    while (!antigaRespondeu->load()) {
        QThread::msleep(5);
    }
    for (int i = 0; i < 10; ++i) { // its answer is posted to the window just after
        QThread::msleep(10);
        QCoreApplication::processEvents();
    }
    // Had the old answer been taken, its error text would be in nLabelInfoConexao.
    EXPECT_EQ(l("LabelFireBird"), QStringLiteral("Versão: nova"));
    EXPECT_TRUE(l("nLabelInfoConexao").isEmpty()) << l("nLabelInfoConexao").toStdString();
}

TEST_F(TuningWindow, DetectionReadsTheMachineAndTheInstallation) {
    tnt::PastaTemporaria raiz;
    FRaiz = raiz.Caminho() + QStringLiteral("//");
    raiz.Escrever(QStringLiteral("firebird.conf"),
                  "ServerMode = Classic\nRemoteServicePort = 3051\nDefaultDbCachePages=abc\n");
    // The file and FRaiz must be in place before this, because detection runs inside setChecked.
    c<QCheckBox>("nCheckBoxEhServidor")->setChecked(true);
    const QString d = raiz.Caminho() + QLatin1Char('/');
    EXPECT_EQ(e("nEditMemoria")->text(), QString::number(MemoriaFisicaTotal() / 1024 / 1024));
    EXPECT_EQ(e("nEditPerc")->text(), QStringLiteral("50"));
    EXPECT_EQ(e("nEditDirFB")->text(), d) << "double separators collapsed";
    EXPECT_TRUE(c<QCheckBox>("nCheckBoxClassic")->isChecked());
    EXPECT_EQ(e("nEditArqFbConf")->text(), d + QStringLiteral("firebird.conf"));
    // A key whose value is not a number shows as -1, while keys absent from the file show a
    // default, such as 67108864 (64 MB) for TempCacheLimit.
    EXPECT_EQ(l("LabelCfgAtual"),
              QStringLiteral("DefaultDbCachePages = -1\nTempBlockSize = 1048576\n"
                             "TempCacheLimit = 67108864\nLockMemSize = 1048576"));
    // Equals the zero-based position of that key's line in the file written above.
    EXPECT_EQ(FJanela->FixDefaultDbCachePages, 2);
    EXPECT_EQ(FJanela->FAntDefaultDbCachePages, -1);
    EXPECT_EQ(e("nEditServidor")->text(), QStringLiteral("LocalHost"));
    EXPECT_EQ(e("nEditPorta")->text(), QStringLiteral("3051"));
    EXPECT_EQ(e("nEditQuantCPU")->text(), QString::number(QuantidadeProcessadores()));
    EXPECT_EQ(Marcadas(), QList<bool>(QuantidadeProcessadores(), true)) << "Classic uses every CPU";
    ASSERT_TRUE(FJanela->AguardarConsulta());
    // At least one: detection changes several fields, so the number of queries is left open and
    // only the last connection is checked.
    ASSERT_GE(FConsultor.Quantos(), 1);
    EXPECT_EQ(FConsultor.Ultimo().conexao, QStringLiteral("LocalHost/3051:/vovevuzi/mirvane.fdb"));

    // A dedicated machine raises the share for Firebird from 50 to 80 percent.
    c<QCheckBox>("nCheckBoxdedicado")->setChecked(true);
    EXPECT_EQ(e("nEditPerc")->text(), QStringLiteral("80"));
}

// An empty location means no installation. The directory typed earlier stays, and the memory is
// still read, since it does not depend on Firebird.
TEST_F(TuningWindow, NoFirebirdFound) {
    FRaiz.clear();
    e("nEditDirFB")->setText(QStringLiteral("/antes/"));
    c<QCheckBox>("nCheckBoxEhServidor")->setChecked(true);
    EXPECT_EQ(l("LabelFireBird"), QStringLiteral("Versão: Firebird não encontrado."));
    EXPECT_EQ(e("nEditDirFB")->text(), QStringLiteral("/antes/"));
    EXPECT_FALSE(e("nEditMemoria")->text().isEmpty());
}

// Runs detection, proposal and save in turn, then compares the file, its copy and the label of
// current values.
TEST_F(TuningWindow, SaveWritesTheProposalBesideADatedCopy) {
    tnt::PastaTemporaria raiz;
    FRaiz = raiz.Caminho() + QLatin1Char('/');
    const QByteArray original = "# config\nDefaultDbCachePages=abc\nRemoteServicePort = 3050\n";
    const QString conf = raiz.Escrever(QStringLiteral("firebird.conf"), original);
    c<QCheckBox>("nCheckBoxEhServidor")->setChecked(true);
    // Set after the tick, because detection has just written this machine's own figures here. The
    // 50 percent it also wrote is the share PropostaSuper needs.
    e("nEditMemoria")->setText(QStringLiteral("4096"));
    e("nEditQuantCPU")->setText(QStringLiteral("4"));
    e("nEditQuantUsuario")->setText(QStringLiteral("20"));
    Pagina("8192");
    ASSERT_EQ(Memo(), PropostaSuper);
    ASSERT_TRUE(Salvar());
    {
        // The test clock lives only for the click, which makes the digits in the copy's name
        // predictable.
        tnt::TnRelogioDeTeste relogio;
        c<QPushButton>("ButtonSalvarConfiguracoes")->click();
    }
    EXPECT_TRUE(FErros.isEmpty()) << FErros.join('\n').toStdString();
    // A key already present is replaced on its own line, other lines stay as they were, and
    // missing keys are added at the end. The "#Memoria Maxima" line of the memo is not written.
    EXPECT_EQ(tnt::LerArquivo(conf),
              QByteArray(
                  "# config\nDefaultDbCachePages = 29127\nRemoteServicePort = 3050\n"
                  "TempBlockSize = 1048576\nTempCacheLimit = 1908874354\nLockMemSize = 3145728\n"));
    const QStringList copias = QDir(raiz.Caminho()).entryList({QStringLiteral("firebirdbk*.conf")});
    EXPECT_EQ(copias, QStringList{QStringLiteral("firebirdbk211231153010000.conf")});
    ASSERT_EQ(copias.size(), 1);
    EXPECT_EQ(tnt::LerArquivo(raiz.Arquivo(copias[0])), original);
    // The label shows the saved values without any further action by the user.
    EXPECT_EQ(l("LabelCfgAtual"),
              QStringLiteral("DefaultDbCachePages = 29127\nTempBlockSize = 1048576\n"
                             "TempCacheLimit = 1908874354\nLockMemSize = 3145728"));
}

// The path is typed by hand and names no file. Saving must report error 2, ENOENT on Linux, and
// create neither the configuration file nor a copy.
TEST_F(TuningWindow, SaveOfAMissingFileFailsAndWritesNothing) {
    tnt::PastaTemporaria pasta;
    const QString conf = pasta.Arquivo(QStringLiteral("firebird.conf"));
    e("nEditArqFbConf")->setText(conf);
    EXPECT_FALSE(Salvar());
    EXPECT_TRUE(l("LabelCfgAtual").isEmpty());
    Maquina();
    ASSERT_TRUE(Salvar()) << "a proposal enables the button again";
    c<QPushButton>("ButtonSalvarConfiguracoes")->click();
    ASSERT_EQ(FErros.size(), 1);
    EXPECT_TRUE(FErros[0].startsWith(QStringLiteral("Erro 2 - "))) << FErros[0].toStdString();
    EXPECT_TRUE(QDir(pasta.Caminho()).isEmpty());
}

// The same window with the real query function, against a server started for this test.
TEST_F(TuningWindow, QueriesARealDatabaseThroughTheServer) {
    TN_REQUIRE(tnt::ServidorFirebird::Disponivel(), "firebird3.0-server and isql-fb are needed");
    TN_REQUIRE(QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE")),
               "libqt6sql6-ibase is needed");
    tnt::ServidorFirebird servidor;
    TN_REQUIRE(servidor.Iniciar(), servidor.Erro().toStdString());
    const QString banco = servidor.PastaDados() + QStringLiteral("janela.fdb");
    QString erro;
    // 16384 differs from the 4096 the fake function answers, so seeing it in the list proves that
    // the value came from this database.
    ASSERT_TRUE(tnt::BancoFirebird::Criar(banco, {}, &erro, 16384)) << erro.toStdString();
    FJanela->DefinirConsultor(ConsultarBaseFirebird);
    e("nEditServidor")->setText(QStringLiteral("127.0.0.1"));
    e("nEditPorta")->setText(QString::number(servidor.Porta()));
    e("nEditSenha")->setText(servidor.Senha());
    e("nEditArquivo")->setText(banco);
    e("nEditArquivo")->editingFinished();
    ASSERT_TRUE(FJanela->AguardarConsulta());
    EXPECT_TRUE(l("nLabelInfoConexao").isEmpty()) << l("nLabelInfoConexao").toStdString();
    EXPECT_EQ(c<QComboBox>("ComboBoxPageSize")->currentText(), QStringLiteral("16384"));
    // Only the start is compared, as the rest depends on the installed server.
    EXPECT_TRUE(l("LabelFireBird").startsWith(QStringLiteral("Versão: 3.0.")))
        << l("LabelFireBird").toStdString();
    EXPECT_EQ(l("LabelBase"), servidor.Conexao(banco));
    EXPECT_TRUE(l("nLabelConectados").isEmpty()) << "only this query was attached";

    // A refused login must also clear the base and the user count shown by the earlier success.
    e("nEditSenha")->setText(QStringLiteral("errada"));
    e("nEditSenha")->editingFinished();
    ASSERT_TRUE(FJanela->AguardarConsulta());
    EXPECT_FALSE(l("nLabelInfoConexao").isEmpty());
    EXPECT_TRUE(l("LabelBase").isEmpty());
    EXPECT_TRUE(l("nLabelConectados").isEmpty());
}

// A line edit passes Return on to the window, where a default button would take it as a click.
TEST_F(TuningWindow, EnterInAFieldDoesNotSave) {
    tnt::PastaTemporaria raiz;
    const QByteArray original = "LockMemSize = 1\n";
    const QString conf = raiz.Escrever(QStringLiteral("firebird.conf"), original);
    e("nEditArqFbConf")->setText(conf);
    Maquina();
    // Without an enabled button the key could do nothing and the test would prove nothing.
    ASSERT_TRUE(Salvar());
    FJanela->show();
    e("nEditQuantUsuario")->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(e("nEditQuantUsuario"), &enter);
    EXPECT_EQ(tnt::LerArquivo(conf), original);
    // A single file means that no copy was made either.
    EXPECT_EQ(QDir(raiz.Caminho()).entryList(QDir::Files).size(), 1);
}

// The current values and the proposal are what the user came for: shown,
// neither may be cut off by the rest of the window.
TEST_F(TuningWindow, CurrentValuesAndProposalShowWhole) {
    tnt::PastaTemporaria raiz;
    // A file without any of the keys still fills the label with four default values, hence the
    // three line breaks counted below.
    e("nEditArqFbConf")->setText(raiz.Escrever(QStringLiteral("firebird.conf"), "#vazio\n"));
    Maquina();
    ASSERT_EQ(Memo(), PropostaSuper);
    FJanela->show();
    // Lets Qt lay out the shown window; heights read before that would not be the final ones.
    QApplication::processEvents();
    auto* atual = c<QLabel>("LabelCfgAtual");
    EXPECT_EQ(atual->text().count(QLatin1Char('\n')), 3);
    EXPECT_GE(atual->height(), atual->sizeHint().height());
    auto* proposta = c<QPlainTextEdit>("Memo1");
    // Five is the number of lines in PropostaSuper.
    EXPECT_GE(proposta->viewport()->height(), proposta->fontMetrics().lineSpacing() * 5);
    FJanela->hide();
}
