// The wizard's window: its controls and defaults, the page moves and their
// leave rules, and the work running off the window's thread.
#include "fendral/gui/ApoioJanela.h"
#include "fixtures/BancoDanificado.h"
#include "fixtures/TestEnv.h"
#include "shared/firebird/InstalacaoFirebird.h"
#include "shared/programa/Programa.h"
#include "shared/programa/TnErro.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <memory>

using namespace tn;
using namespace tn::fendral;
using namespace tnt;

namespace {

// Opens the wizard with a scripted tool runner and recorded boxes, both shared with the window so
// that a test can read them after a click. Abrir copies FExecutor, FAbrirConf and FCopiarUDFs into
// the window's dependencies, so a test must change them before opening it. FEscolha is read at
// each file dialog and can change at any time.
class Wizard : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        // Tool runs are scripted, but the version check looks at the gbak and gfix files
        // themselves, so an installation is still needed.
        TN_REQUIRE(FirebirdDisponivel(), "gbak and gfix are needed for the version check");
    }
    std::unique_ptr<TnFrmVisual1> Abrir(const QString& argumento = {}) {
        TnDependencias d;
        d.executor = FExecutor;
        d.caixas = FCaixas;
        d.conexoes = std::make_shared<TnConexoesFirebird>();
        // Stands in for the file dialog: records what the window asked for and answers with
        // FEscolha, where an empty string means the user cancelled.
        d.escolherArquivo = [this](QWidget*, const QString& titulo, const QString& inicial,
                                   const QString& filtro) {
            FDialogo = {titulo, inicial, filtro};
            return FEscolha;
        };
        d.abrirFirebirdConf = FAbrirConf;
        d.copiarUDFs = FCopiarUDFs;
        auto j = std::make_unique<TnFrmVisual1>(argumento, d);
        j->show();
        return j;
    }
    // The wizard with an existing database and the installed tools.
    std::unique_ptr<TnFrmVisual1> AbrirComBanco() {
        // The file holds only the word "banco". That is enough because leaving the first page asks
        // only that it exists, and the scripted tools never open it.
        auto j = Abrir(FPasta.Escrever(QStringLiteral("x.fdb"), "banco"));
        Filho<QLineEdit>(*j, "nEditgfix")->setText(Gfix());
        Filho<QLineEdit>(*j, "nEditgbak")->setText(Gbak());
        return j;
    }
    // Returns only when the work thread has ended, so callers can read pages, boxes and commands
    // at once. A failed assertion leaves this helper but not the test that called it.
    void Clicar(TnFrmVisual1& j, const char* botao) {
        Filho<QPushButton>(j, botao)->click();
        ASSERT_TRUE(Esperar(j));
    }
    int Pagina(TnFrmVisual1& j) { return Filho<QTabWidget>(j, "nPageControl1")->currentIndex(); }
    void Responder(TnFrmVisual1& j, TnResposta r) { j.DefinirResposta(r); }

    PastaTemporaria FPasta;
    std::shared_ptr<ExecutorRoteiro> FExecutor = std::make_shared<ExecutorRoteiro>();
    std::shared_ptr<CaixasGravador> FCaixas = std::make_shared<CaixasGravador>();
    QStringList FDialogo;
    QString FEscolha;
    std::function<void(QWidget*)> FAbrirConf = [](QWidget*) {};
    std::function<void()> FCopiarUDFs = [] {};
};

TEST_F(Wizard, ControlsAndDefaults) {
    auto j = Abrir();
    EXPECT_EQ(j->windowTitle(), QStringLiteral("Recuperar [Arquivos]"));
    EXPECT_EQ(j->size(), QSize(396, 299));
    auto* paginas = Filho<QTabWidget>(*j, "nPageControl1");
    // With the tab bar hidden, the user can change pages only through the buttons and their rules.
    EXPECT_FALSE(paginas->tabBar()->isVisible());
    EXPECT_EQ(paginas->count(), 3);
    EXPECT_EQ(paginas->tabText(1), QStringLiteral("Verificar"));
    EXPECT_EQ(paginas->tabText(2), QStringLiteral("Recuperar"));

    struct Esperado {
        const char* nome;
        QString legenda;
        QString hint;
    };
    const QString hintReconstruir =
        QStringLiteral("Criar um novo banco com indices e dados defragmentados.");
    for (const Esperado& e : std::initializer_list<Esperado>{
             {"ButtonReconstruir", "&Reconstruir ou restaurar", hintReconstruir},
             {"ButtonArrumar", "Arrumar", {}},
             {"ButtonCopiaSegura", "&Copia segura", hintReconstruir},
             {"ButtonRepetir", "Repetir", {}},
             {"ButtonBackupRestore", "Backup/Restore",
              "Criar um novo banco com índices e dados desfragmentados (Backup e Restore)"},
             {"ButtonFirebirdConf", "&Firebird.Conf", {}},
             {"ButtonCopiarUDFs", "Copiar &UDFs", {}},
             {"nButtonAnterior", "<< &anterior", {}},
             {"nButtonProximo", "&próximo >>", {}}}) {
        auto* b = Filho<QPushButton>(*j, e.nome);
        // Asserted before use, since a renamed button would make the next lines dereference null.
        ASSERT_NE(b, nullptr) << e.nome;
        EXPECT_EQ(b->text(), e.legenda) << e.nome;
        EXPECT_EQ(b->toolTip(), e.hint) << e.nome;
    }
    auto* gdb = Filho<QLineEdit>(*j, "nEditGDB");
    // No mirvane.fdb exists in the folders searched, so the bare default name stays in the field.
    EXPECT_EQ(gdb->text(), QStringLiteral("mirvane.fdb"));
    EXPECT_EQ(gdb->toolTip(), QStringLiteral("caminho completo ou servidor/porta:caminho "
                                             "completo, podendo ser de base ou backup"));
    // A standard installation gives the tools' full paths.
    EXPECT_EQ(Filho<QLineEdit>(*j, "nEditgfix")->text(), DiretorioBinFirebird() + "gfix");
    EXPECT_EQ(Filho<QLineEdit>(*j, "nEditgbak")->text(), DiretorioBinFirebird() + "gbak");
    EXPECT_EQ(Filho<QLineEdit>(*j, "EditUsuario")->text(), QStringLiteral("SYSDBA"));
    auto* senha = Filho<QLineEdit>(*j, "EditSenha");
    EXPECT_EQ(senha->text(), QStringLiteral("plumtrove"));
    EXPECT_EQ(senha->echoMode(), QLineEdit::Password);
    auto* pageSize = Filho<QComboBox>(*j, "cBoxPageSize");
    EXPECT_EQ(pageSize->currentText(), QStringLiteral("8192"));
    EXPECT_EQ(pageSize->itemText(0), QStringLiteral("Manter o mesmo"));
    // The spaces on both sides let the option be joined to a command line as it is. The first
    // item, which keeps the page size, adds nothing at all.
    EXPECT_EQ(j->ParametroPageSize(), QStringLiteral(" -PAGE_SIZE 8192 "));
    pageSize->setCurrentIndex(0);
    EXPECT_EQ(j->ParametroPageSize(), QString());
    EXPECT_EQ(Filho<QGroupBox>(*j, "RadioGroupTemErro")->title(), QStringLiteral("Tem erro??"));
    EXPECT_EQ(j->Resposta(), TnResposta::Nenhuma);
    EXPECT_EQ(Filho<QPlainTextEdit>(*j, "MemoResultado")->toPlainText(),
              QStringLiteral("Aguarde... tentanto recuperar."));
}

TEST_F(Wizard, UserNameInCapitals) {
    auto j = Abrir();
    auto* usuario = Filho<QLineEdit>(*j, "EditUsuario");
    // The field opens with SYSDBA already in it. Without clearing, the typed letters would be
    // added to that text.
    usuario->clear();
    usuario->setFocus();
    for (const QChar c : QStringLiteral("sysdba")) {
        // The letters go in as key events because the point is what happens to typing; setText
        // would take another path through the field.
        QKeyEvent tecla(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(usuario, &tecla);
    }
    EXPECT_EQ(usuario->text(), QStringLiteral("SYSDBA"));
}

TEST_F(Wizard, BackupAsArgumentDisablesTheDatabaseButtons) {
    auto j = Abrir(QStringLiteral("/dados/x.gbk"));
    EXPECT_EQ(Filho<QLineEdit>(*j, "nEditGDB")->text(), QStringLiteral("/dados/x.gbk"));
    // These three need a database, and the .gbk extension marks the argument as a backup.
    // Rebuilding stays enabled because it can also restore one.
    for (const char* b : {"ButtonArrumar", "nButtonProximo", "ButtonCopiaSegura"}) {
        EXPECT_FALSE(Filho<QPushButton>(*j, b)->isEnabled()) << b;
    }
    EXPECT_TRUE(Filho<QPushButton>(*j, "ButtonReconstruir")->isEnabled());
    // The buttons follow the text of the field as it changes, and the capitals show that the
    // extension is compared without regard to case.
    Filho<QLineEdit>(*j, "nEditGDB")->setText(QStringLiteral("/dados/x.FDB"));
    for (const char* b : {"ButtonArrumar", "nButtonProximo", "ButtonCopiaSegura"}) {
        EXPECT_TRUE(Filho<QPushButton>(*j, b)->isEnabled()) << b;
    }
}

// A name without folder is found in the program's folder; the Firebird bin
// folder wins when it holds the same name.
TEST_F(Wizard, DatabaseWithoutFolderIsFoundBesideTheProgramOrInFirebirdBin) {
    PastaTemporaria programa;
    PastaTemporaria bin;
    DefinirPastaPrograma(programa.Caminho());
    DefinirDiretorioBinFirebird(bin.Caminho());
    programa.Escrever(QStringLiteral("mirvane.fdb"), "banco");
    // The window lives only for this statement, so the next Abrir makes a new one that searches
    // the folders again.
    EXPECT_EQ(Filho<QLineEdit>(*Abrir(), "nEditGDB")->text(), programa.Arquivo("mirvane.fdb"));
    // Both folders now hold the file, which is what puts the order of the search to the test.
    bin.Escrever(QStringLiteral("mirvane.fdb"), "banco");
    EXPECT_EQ(Filho<QLineEdit>(*Abrir(), "nEditGDB")->text(), bin.Arquivo("mirvane.fdb"));
    // The fixture does not restore these two settings, so the test must do it before its temporary
    // folders go away.
    DefinirDiretorioBinFirebird(QString());
    DefinirPastaPrograma(QString());
}

TEST_F(Wizard, FileChoosers) {
    auto j = Abrir();
    auto* gfix = Filho<QLineEdit>(*j, "nEditgfix");
    const QString antes = gfix->text();
    Filho<QToolButton>(*j, "nSpeedButtonGfix")->click();
    // The dialog starts from the path already in the field.
    EXPECT_EQ(FDialogo, (QStringList{"gfix", antes, "gfix (gfix)"}));
    EXPECT_EQ(gfix->text(), antes); // cancelled
    FEscolha = QStringLiteral("/outro/gbak");
    Filho<QToolButton>(*j, "nSpeedButtonGbak")->click();
    EXPECT_EQ(Filho<QLineEdit>(*j, "nEditgbak")->text(), FEscolha);
    FEscolha = QStringLiteral("/dados/y.fbk");
    Filho<QToolButton>(*j, "nSpeedButtonBancoDeDados")->click();
    // The database dialog takes its title from the field's hint, so changing one changes the
    // other.
    EXPECT_EQ(FDialogo.at(0), Filho<QLineEdit>(*j, "nEditGDB")->toolTip());
    EXPECT_TRUE(FDialogo.at(2).contains(QStringLiteral("*.fbk")));
    EXPECT_EQ(Filho<QLineEdit>(*j, "nEditGDB")->text(), FEscolha);
    // A backup picked in the dialog falls under the same extension rule as one that was typed or
    // passed as argument.
    EXPECT_FALSE(Filho<QPushButton>(*j, "nButtonProximo")->isEnabled());
}

// --- Page moves ------------------------------------------------------------

struct Movimento {
    const char* nome;
    int paginaInicial;
    TnResposta resposta; // set once the start page is reached
    const char* botao;
    int paginaFinal;
    int comandosNovos; // tool runs the move started
    TnResposta respostaFinal;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
// instead of the raw bytes of the struct.
void PrintTo(const Movimento& m, std::ostream* os) {
    *os << m.nome;
}

class PageMoves : public Wizard, public ::testing::WithParamInterface<Movimento> {};

// Reaches the start page by the real moves, sets the answer, then makes one click and compares
// everything it changed. Page 2 can be reached this way only through page 1 with the answer Sim.
TEST_P(PageMoves, FollowTheTable) {
    const Movimento& m = GetParam();
    auto j = AbrirComBanco();
    if (m.paginaInicial >= 1) {
        Clicar(*j, "nButtonProximo"); // validation: the scripted gfix prints nothing
        ASSERT_EQ(Pagina(*j), 1);
    }
    if (m.paginaInicial == 2) {
        Responder(*j, TnResposta::Sim);
        Clicar(*j, "nButtonProximo"); // the repair
        ASSERT_EQ(Pagina(*j), 2);
    }
    // The validation leaves Nao as its proposal, so even a case that starts without an answer has
    // to set it here.
    Responder(*j, m.resposta);
    FCaixas->Limpar();
    // Runs made on the way to the start page must not count. For CheckYesRepairs the validation
    // makes this 1, the repair brings the total to 4, and the difference is the 3 in the table.
    const qsizetype antes = FExecutor->comandos.size();

    Clicar(*j, m.botao);

    EXPECT_EQ(Pagina(*j), m.paginaFinal);
    EXPECT_EQ(FExecutor->comandos.size() - antes, m.comandosNovos);
    EXPECT_EQ(j->Resposta(), m.respostaFinal);
    const QString paginas[] = {"Arquivos", "Verificar", "Recuperar"};
    EXPECT_EQ(j->windowTitle(), QStringLiteral("Recuperar [") + paginas[m.paginaFinal] + "]");
}

constexpr TnResposta N = TnResposta::Nenhuma;
constexpr TnResposta S = TnResposta::Sim;
constexpr TnResposta Na = TnResposta::Nao;

// The check page can be left only with an answer, and whichever way it is left the answer is
// cleared. Only a validation, by Next on the first page or by Repetir, ends with Nao. The case
// names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Pages, PageMoves,
    ::testing::Values(
        // The validation is one gfix run and proposes "Não" for a sound database.
        Movimento{"FilesNextValidates", 0, N, "nButtonProximo", 1, 1, Na},
        Movimento{"FilesPreviousDoesNothing", 0, N, "nButtonAnterior", 0, 0, N},
        Movimento{"CheckWithoutAnswerNextDoesNothing", 1, N, "nButtonProximo", 1, 0, N},
        Movimento{"CheckWithoutAnswerPreviousDoesNothing", 1, N, "nButtonAnterior", 1, 0, N},
        Movimento{"CheckNoGoesBackToTheStartWithoutRepair", 1, Na, "nButtonProximo", 0, 0, N},
        // The repair: mend, one backup, one restore.
        Movimento{"CheckYesRepairs", 1, S, "nButtonProximo", 2, 3, N},
        Movimento{"CheckPreviousWithAnswer", 1, S, "nButtonAnterior", 0, 0, N},
        Movimento{"RecoverNextWrapsAround", 2, N, "nButtonProximo", 0, 0, N},
        Movimento{"RecoverPreviousWithoutNewValidation", 2, N, "nButtonAnterior", 1, 0, N},
        Movimento{"RepeatOnTheCheckPageValidatesAgain", 1, N, "ButtonRepetir", 1, 1, Na}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(Wizard, LeavingTheStartNeedsExistingFiles) {
    auto j = AbrirComBanco();
    auto* gfix = Filho<QLineEdit>(*j, "nEditgfix");
    gfix->setText(FPasta.Arquivo(QStringLiteral("gfix-sumiu")));
    Clicar(*j, "nButtonProximo");
    EXPECT_EQ(Pagina(*j), 0);
    EXPECT_EQ(FCaixas->informacoes,
              QStringList{QStringLiteral("Arquivo ") + gfix->text() + " não existe."});
    // The focus goes to the field that names the missing file.
    EXPECT_TRUE(gfix->hasFocus());
    // The database is tested first.
    FCaixas->Limpar();
    Filho<QLineEdit>(*j, "nEditGDB")->setText(QStringLiteral("/nao/existe.fdb"));
    Clicar(*j, "nButtonProximo");
    // The gfix path is still wrong at this point, yet only the database is reported: the check
    // stops at the first missing file.
    EXPECT_EQ(FCaixas->informacoes,
              QStringList{QStringLiteral("Arquivo /nao/existe.fdb não existe.")});
    EXPECT_TRUE(FExecutor->comandos.isEmpty());
}

TEST_F(Wizard, DifferentVersionsHoldAtTheStart) {
    auto j = AbrirComBanco();
    // The version is read from the file's content, so a text file with a version string passes for
    // an old gfix beside the installed gbak. Nothing runs it.
    Filho<QLineEdit>(*j, "nEditgfix")
        ->setText(FPasta.Escrever(QStringLiteral("gfix"), "LI-V2.5.9.27139 Firebird 2.5"));
    Clicar(*j, "nButtonProximo");
    EXPECT_EQ(Pagina(*j), 0);
    ASSERT_EQ(FCaixas->avisos.size(), 1);
    EXPECT_TRUE(FCaixas->avisos.at(0).startsWith(QStringLiteral("A versão do arquivo ") +
                                                 FPasta.Arquivo("gfix") + " é 2.5.9.27139"));
    EXPECT_TRUE(FExecutor->comandos.isEmpty());

    // The rebuild checks too and stops.
    Clicar(*j, "ButtonReconstruir");
    // The rebuild writes its refusal as the last line of the memo, and again no tool is started.
    EXPECT_EQ(Filho<QPlainTextEdit>(*j, "MemoResultado")->toPlainText().split('\n').last(),
              QStringLiteral("Versão incorreta."));
    EXPECT_TRUE(FExecutor->comandos.isEmpty());
}

TEST_F(Wizard, ArrumarGoesStraightToTheRepair) {
    auto j = Abrir(QStringLiteral("/dados/x.fbk"));
    // The .fbk argument has disabled the button. Enabling it by hand lets the click reach the
    // check inside the handler, which is a second barrier behind the disabled state.
    Filho<QPushButton>(*j, "ButtonArrumar")->setEnabled(true);
    Clicar(*j, "ButtonArrumar");
    EXPECT_EQ(FCaixas->erros, QStringList{QStringLiteral(
                                  "Este recurso só funciona para base de dados, não bakcups")});
    EXPECT_EQ(Pagina(*j), 0);

    auto k = AbrirComBanco();
    Clicar(*k, "ButtonArrumar");
    EXPECT_EQ(Pagina(*k), 2);
    EXPECT_EQ(k->windowTitle(), QStringLiteral("Recuperar [Arquivos]"));
    EXPECT_EQ(k->Resposta(), TnResposta::Sim);
    // Mend, backup and restore, with no validation before them. The runner is shared with the
    // first window, so the count also proves that its refused click ran nothing.
    ASSERT_EQ(FExecutor->comandos.size(), 3);
    EXPECT_EQ(FExecutor->comandos.at(0).argumentos.mid(0, 3),
              (QStringList{"-mend", "-full", "-ignore"}));
    // The mend works on the checked copy, never on the database itself.
    EXPECT_EQ(k->Estado().FGDBcp, FPasta.Arquivo(QStringLiteral("xCOPIA_TRABALHO.fdb")));
    // For x.fdb the working copy is xCOPIA_TRABALHO.fdb in the same folder, and it is the file
    // argument given to the mend.
    EXPECT_EQ(FExecutor->comandos.at(0).argumentos.at(3), k->Estado().FGDBcp);
}

TEST_F(Wizard, TuningAndUdfs) {
    QWidget* dono = nullptr;
    int copias = 0;
    // Both functions must be in place before Abrir, which copies them. They refer to local
    // variables declared ahead of the window, so those outlive it.
    FAbrirConf = [&](QWidget* pai) { dono = pai; };
    FCopiarUDFs = [&] {
        ++copias;
        // An error thrown by the copying must end in the window's error box with its own text, and
        // must not escape from the click.
        throw TnErro(QStringLiteral("sem pasta de UDF"));
    };
    auto j = Abrir();
    Clicar(*j, "ButtonFirebirdConf");
    EXPECT_EQ(dono, j.get());
    Clicar(*j, "ButtonCopiarUDFs");
    EXPECT_EQ(copias, 1);
    EXPECT_EQ(FCaixas->erros, QStringList{QStringLiteral("sem pasta de UDF")});
}

// The real gbak behind the buttons: a safe copy beside the database, then
// the restore of the backup it made, which must not cost the database.
TEST_F(Wizard, RealRebuild) {
    FExecutor.reset();
    const QString banco = FPasta.Arquivo(QStringLiteral("x.fdb"));
    QString erro;
    ASSERT_TRUE(CriarBancoClientes(banco, 100, &erro)) << erro.toStdString();
    TnDependencias d;
    // Only the boxes are replaced. With no runner set, the window uses the real tools, which is
    // why this test does not go through Abrir.
    d.caixas = FCaixas;
    TnFrmVisual1 j(banco, d);
    j.show();
    Clicar(j, "ButtonCopiaSegura");
    EXPECT_EQ(Pagina(j), 2);
    EXPECT_EQ(FCaixas->informacoes, QStringList{QStringLiteral("Banco de dados reconstruido em: ") +
                                                FPasta.Arquivo("x_1.fdb")});
    // Counting the 100 rows in the new file shows that the data arrived, not merely that a file
    // was created.
    EXPECT_EQ(ContarClientes(FPasta.Arquivo("x_1.fdb")), 100);
    const QString memo = Filho<QPlainTextEdit>(j, "MemoResultado")->toPlainText();
    EXPECT_TRUE(
        memo.startsWith(QStringLiteral("Aguarde... tentanto recuperar.\n\n&Copia segura ")));
    // The memo shows the steps to the user, so the password in the field must not appear in it.
    EXPECT_FALSE(memo.contains(QStringLiteral("plumtrove")));

    // The safe copy left its backup as x.fbk beside the database, and that file is now the source
    // of the restore.
    Filho<QLineEdit>(j, "nEditGDB")->setText(FPasta.Arquivo("x.fbk"));
    EXPECT_FALSE(Filho<QPushButton>(j, "ButtonArrumar")->isEnabled());
    Clicar(j, "ButtonReconstruir");
    // The click began with a backup in the field and these buttons off; they must be usable again
    // once the restore has ended.
    EXPECT_TRUE(Filho<QPushButton>(j, "ButtonArrumar")->isEnabled());
    EXPECT_TRUE(Filho<QPushButton>(j, "nButtonProximo")->isEnabled());
    // The name x_1.fdb is taken by the safe copy, so the existing x.fdb moves to x_2.fdb and the
    // restored database takes its place. Checking both counts shows that neither was lost.
    EXPECT_EQ(ContarClientes(FPasta.Arquivo("x_2.fdb")), 100); // the database, moved aside
    EXPECT_EQ(ContarClientes(banco), 100);
    EXPECT_EQ(FCaixas->erros, QStringList());
}

// While a tool runs the window keeps painting: the memo already shows the
// step's lines and the buttons that would start or move something are off.
class ExecutorPreso : public ExecutorRoteiro {
public:
    // Runs on the work thread. It signals that a tool has started, then waits for the test's
    // permission before the scripted runner handles the command.
    tn::fendral::TnSaidaFerramenta Executar(const tn::TnComando& c) override {
        comecou.release();
        solta.acquire();
        return ExecutorRoteiro::Executar(c);
    }
    // Both semaphores start at zero, so neither side gets ahead: the test waits on comecou and the
    // work thread on solta.
    QSemaphore comecou;
    QSemaphore solta;
};

TEST_F(Wizard, WorkOffTheWindowsThread) {
    auto preso = std::make_shared<ExecutorPreso>();
    // Must be assigned before the window is opened, because Abrir hands over the runner the
    // fixture holds at that moment.
    FExecutor = preso;
    auto j = AbrirComBanco();
    Filho<QLineEdit>(*j, "EditSenha")->setText(QStringLiteral("s3nha-secreta"));
    Filho<QPushButton>(*j, "ButtonArrumar")->click();
    // Waits in slices of 10 ms and handles events in between. A plain acquire would block the
    // window's thread, and updates sent to it by the work would not be handled.
    while (!preso->comecou.tryAcquire(1, 10)) {
        QCoreApplication::processEvents();
    }
    // Handles what was queued just before the tool started, so the memo is up to date when it is
    // read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(j->Ocupado());
    const QString memo = Filho<QPlainTextEdit>(*j, "MemoResultado")->toPlainText();
    EXPECT_TRUE(memo.contains(QStringLiteral("Gfix. Aguarde..."))) << memo.toStdString();
    EXPECT_FALSE(memo.contains(QStringLiteral("s3nha-secreta")));
    for (const char* b : {"nButtonProximo", "nButtonAnterior", "ButtonReconstruir", "ButtonArrumar",
                          "ButtonRepetir", "ButtonBackupRestore", "ButtonCopiarUDFs"}) {
        EXPECT_FALSE(Filho<QPushButton>(*j, b)->isEnabled()) << b;
    }
    // Closing is refused while work is running: the window stays visible and tells the user to
    // wait.
    j->close();
    EXPECT_TRUE(j->isVisible());
    EXPECT_EQ(FCaixas->informacoes.last(),
              QStringLiteral("Aguarde o fim da operação em andamento."));
    // The repair runs three tools and each takes one permit, so ten are enough for the later ones
    // to pass without waiting.
    preso->solta.release(10);
    ASSERT_TRUE(Esperar(*j));
    EXPECT_TRUE(Filho<QPushButton>(*j, "nButtonProximo")->isEnabled());
    EXPECT_TRUE(Filho<QPushButton>(*j, "ButtonArrumar")->isEnabled());
    // The commands are read only after Esperar has seen the work end, so the two threads do not
    // touch the list at the same time.
    const tn::TnComando& mend = preso->comandos.at(0);
    // Arguments can be seen in the system's process list. The password travels in the ISC_PASSWORD
    // environment variable instead, which the Firebird tools read.
    EXPECT_FALSE(mend.argumentos.contains(QStringLiteral("s3nha-secreta")));
    EXPECT_TRUE(mend.ambiente.contains(
        qMakePair(QStringLiteral("ISC_PASSWORD"), QStringLiteral("s3nha-secreta"))));
}

} // namespace
