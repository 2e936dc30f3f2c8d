/*
 * Builds the recovery wizard's window and settles its first state. The constructor fills in empty
 * dependencies, creates the controls with their connections, then lets FormCreate resolve the
 * database and tool paths and recover pending swaps. That order matters: FormCreate writes to the
 * fields and relies on textChanged already being connected. The database and tool fields are the
 * shared state: LocalizarArquivo and the file picker write to them, and a change of the database
 * text goes through nEditGDBChange, which decides the buttons a backup may use.
 */
#include "fendral/gui/TnFrmVisual1.h"

#include "fendral/core/operacao/NomesArquivos.h"
#include "fendral/core/operacao/Padroes.h"
#include "fendral/gui/TnHostJanela.h"
#include "shared/firebird/InstalacaoFirebird.h"
#include "shared/firebird/SenhaPadraoFirebird.h"
#include "shared/gui/TnAjudaF1.h"
#include "shared/programa/Programa.h"
#include "shared/troca/RecuperarTroca.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tn::fendral {

namespace {
const QString kHintBanco = QStringLiteral(
    "caminho completo ou servidor/porta:caminho completo, podendo ser de base ou backup");
const QString kHintReconstruir =
    QStringLiteral("Criar um novo banco com indices e dados defragmentados.");
// On this platform the tools carry no ".exe"; the picker's filter is the
// tool's own name, so the installed file is the one it shows.
const QString kGfix = QStringLiteral("gfix");
const QString kGbak = QStringLiteral("gbak");

// Made without a parent, like the widgets of Campo and Botao: the layout that later takes the
// widget gives it its parent, and with it an owner.
QToolButton* Reticencias(const QString& nome) {
    auto* b = new QToolButton;
    b->setObjectName(nome);
    b->setText(QStringLiteral("..."));
    return b;
}

QLineEdit* Campo(const QString& nome, const QString& texto, const QString& hint) {
    auto* e = new QLineEdit(texto);
    e->setObjectName(nome);
    e->setToolTip(hint);
    return e;
}

QPushButton* Botao(const QString& nome, const QString& legenda, const QString& hint = {}) {
    auto* b = new QPushButton(legenda);
    b->setObjectName(nome);
    b->setToolTip(hint);
    return b;
}
} // namespace

TnFrmVisual1::TnFrmVisual1(const QString& argumento, TnDependencias dependencias, QWidget* pai)
    : QWidget(pai), FDep(std::move(dependencias)), FHost(std::make_unique<TnHostJanela>(*this)) {
    // Reais() is called only when one of these four is empty, so a test that supplies all four
    // never builds the real ones. abrirFirebirdConf and copiarUDFs are not filled in here: the
    // caller must set them, because calling an empty std::function throws std::bad_function_call.
    if (!FDep.executor || !FDep.conexoes || !FDep.caixas || !FDep.escolherArquivo) {
        const TnDependencias reais = TnDependencias::Reais();
        if (!FDep.executor)
            FDep.executor = reais.executor;
        if (!FDep.conexoes)
            FDep.conexoes = reais.conexoes;
        if (!FDep.caixas)
            FDep.caixas = reais.caixas;
        if (!FDep.escolherArquivo)
            FDep.escolherArquivo = reais.escolherArquivo;
    }
    setObjectName(QStringLiteral("nFrmVisual1"));
    setWindowTitle(QStringLiteral("Recuperar"));
    CriarControles();
    // Help errors go through Caixas(), so a box replaced in the dependencies receives them too.
    new TnAjudaF1(this, QStringLiteral("Fendral.htm"),
                  [this](const QString& texto) { Caixas().MostrarErro(this, texto); });
    FormCreate(argumento);
}

void TnFrmVisual1::CriarControles() {
    // The pages come first because they create the fields and buttons connected below. The order
    // of the tabs fixes the page numbers the moves use: 0 Arquivos, 1 Verificar, 2 Recuperar.
    nPageControl1 = new QTabWidget;
    nPageControl1->setObjectName(QStringLiteral("nPageControl1"));
    nPageControl1->addTab(CriarPaginaArquivos(), QStringLiteral("Arquivos"));
    nPageControl1->addTab(CriarPaginaVerificar(), QStringLiteral("Verificar"));
    nPageControl1->addTab(CriarPaginaRecuperar(), QStringLiteral("Recuperar"));

    ButtonFirebirdConf =
        Botao(QStringLiteral("ButtonFirebirdConf"), QStringLiteral("&Firebird.Conf"));
    ButtonCopiarUDFs = Botao(QStringLiteral("ButtonCopiarUDFs"), QStringLiteral("Copiar &UDFs"));
    nButtonAnterior = Botao(QStringLiteral("nButtonAnterior"), QStringLiteral("<< &anterior"));
    nButtonProximo = Botao(QStringLiteral("nButtonProximo"), QStringLiteral("&próximo >>"));
    auto* barra = new QHBoxLayout;
    barra->addWidget(ButtonFirebirdConf);
    barra->addWidget(ButtonCopiarUDFs);
    barra->addStretch();
    barra->addWidget(nButtonAnterior);
    barra->addWidget(nButtonProximo);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(nPageControl1, 1);
    layout->addLayout(barra);

    connect(nEditGDB, &QLineEdit::textChanged, this, &TnFrmVisual1::nEditGDBChange);
    connect(nSpeedButtonBancoDeDados, &QToolButton::clicked, this,
            &TnFrmVisual1::nSpeedButtonBancoDeDadosClick);
    connect(nSpeedButtonGfix, &QToolButton::clicked, this, &TnFrmVisual1::nSpeedButtonGfixClick);
    connect(nSpeedButtonGbak, &QToolButton::clicked, this, &TnFrmVisual1::nSpeedButtonGbakClick);
    connect(nButtonProximo, &QPushButton::clicked, this, &TnFrmVisual1::nButtonProximoClick);
    connect(nButtonAnterior, &QPushButton::clicked, this, &TnFrmVisual1::nButtonAnteriorClick);
    connect(ButtonRepetir, &QPushButton::clicked, this, &TnFrmVisual1::ButtonRepetirClick);
    connect(ButtonArrumar, &QPushButton::clicked, this, &TnFrmVisual1::ButtonArrumarClick);
    // These buttons, from two pages, share one slot, which tells them apart through sender(). A
    // button added here but not named in the slot would run as BackupRestore.
    for (QPushButton* b : {ButtonReconstruir, ButtonCopiaSegura, ButtonBackupRestore}) {
        connect(b, &QPushButton::clicked, this, &TnFrmVisual1::ButtonReconstruirClick);
    }
    connect(ButtonFirebirdConf, &QPushButton::clicked, this,
            &TnFrmVisual1::ButtonFirebirdConfClick);
    connect(ButtonCopiarUDFs, &QPushButton::clicked, this, &TnFrmVisual1::ButtonCopiarUDFsClick);
}

QWidget* TnFrmVisual1::CriarPaginaArquivos() {
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("TabSheetArquivos"));
    nEditGDB = Campo(QStringLiteral("nEditGDB"), QStringLiteral("mirvane.fdb"), kHintBanco);
    nSpeedButtonBancoDeDados = Reticencias(QStringLiteral("nSpeedButtonBancoDeDados"));
    // The tooltip must stay the bare tool name: nSpeedButtonGfixClick builds the picker's filter
    // from it, and EscolherArquivo uses it as the dialog title. The gbak field follows the same
    // rule.
    nEditgfix = Campo(QStringLiteral("nEditgfix"), kGfix, kGfix);
    nSpeedButtonGfix = Reticencias(QStringLiteral("nSpeedButtonGfix"));
    nEditgbak = Campo(QStringLiteral("nEditgbak"), kGbak, kGbak);
    nSpeedButtonGbak = Reticencias(QStringLiteral("nSpeedButtonGbak"));
    EditUsuario = Campo(QStringLiteral("EditUsuario"), QStringLiteral("SYSDBA"), {});
    // Firebird user names are upper case; typing them so avoids a failed login.
    connect(EditUsuario, &QLineEdit::textEdited, EditUsuario, [this](const QString& t) {
        // setText puts the cursor at the end, so its place is kept and restored. With SYSBA and a
        // d typed after SYS, the field holds SYSdBA with the cursor at 4; setText would leave it
        // at 6. textEdited is not emitted by setText, so the handler does not call itself.
        const int pos = EditUsuario->cursorPosition();
        EditUsuario->setText(t.toUpper());
        EditUsuario->setCursorPosition(pos);
    });
    EditSenha = Campo(QStringLiteral("EditSenha"), SenhaPadrao(), {});
    EditSenha->setEchoMode(QLineEdit::Password);
    cBoxPageSize = new QComboBox;
    cBoxPageSize->setObjectName(QStringLiteral("cBoxPageSize"));
    // Entry 0 is a choice, not a size: ParametroPageSize and Entradas turn it into an empty text.
    // The other entries are passed on as written, so they must stay plain numbers.
    cBoxPageSize->addItems({QStringLiteral("Manter o mesmo"), QStringLiteral("4096"),
                            QStringLiteral("8192"), QStringLiteral("16384")});
    // Index 2 is 8192; an entry inserted before it would change the default.
    cBoxPageSize->setCurrentIndex(2);
    ButtonReconstruir = Botao(QStringLiteral("ButtonReconstruir"),
                              QStringLiteral("&Reconstruir ou restaurar"), kHintReconstruir);
    ButtonArrumar = Botao(QStringLiteral("ButtonArrumar"), QStringLiteral("Arrumar"));
    ButtonCopiaSegura = Botao(QStringLiteral("ButtonCopiaSegura"), QStringLiteral("&Copia segura"),
                              kHintReconstruir);

    auto* grade = new QGridLayout(pagina);
    int linha = 0;
    // Captures linha by reference, so the label lands in the current row; the last addWidget of a
    // row advances it. Labels take column 0, fields start at column 1 and the picker buttons sit
    // in column 4.
    auto rotulo = [&](const QString& texto, QWidget* buddy, const QString& hint = {}) {
        auto* l = new QLabel(texto);
        l->setBuddy(buddy);
        l->setToolTip(hint);
        grade->addWidget(l, linha, 0);
    };
    rotulo(QStringLiteral("&Banco ou backup"), nEditGDB);
    grade->addWidget(nEditGDB, linha, 1, 1, 3);
    grade->addWidget(nSpeedButtonBancoDeDados, linha++, 4);
    rotulo(QStringLiteral("Gf&ix"), nEditgfix);
    grade->addWidget(nEditgfix, linha, 1, 1, 3);
    grade->addWidget(nSpeedButtonGfix, linha++, 4);
    rotulo(QStringLiteral("Gba&k"), nEditgbak);
    grade->addWidget(nEditgbak, linha, 1, 1, 3);
    grade->addWidget(nSpeedButtonGbak, linha++, 4);
    rotulo(QStringLiteral("&Usuário"), EditUsuario);
    grade->addWidget(EditUsuario, linha++, 1);
    rotulo(QStringLiteral("&Senha"), EditSenha);
    grade->addWidget(EditSenha, linha++, 1);
    rotulo(QStringLiteral("PageSi&ze"), cBoxPageSize,
           QStringLiteral("Tamanho da pagina de dados, recomentado 8192"));
    cBoxPageSize->setToolTip(QStringLiteral("Tamanho da pagina de dados, recomentado 8192"));
    grade->addWidget(cBoxPageSize, linha++, 1);
    // Rows 0 to 5 are filled, so the empty row 6 takes the spare height and the buttons go to row
    // 7, at the bottom.
    grade->setRowStretch(linha++, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(ButtonReconstruir);
    botoes->addWidget(ButtonArrumar);
    botoes->addWidget(ButtonCopiaSegura);
    grade->addLayout(botoes, linha, 0, 1, 5);
    return pagina;
}

QWidget* TnFrmVisual1::CriarPaginaVerificar() {
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("TabSheetVerificar"));
    RadioGroupTemErro = new QGroupBox(QStringLiteral("Tem erro??"));
    RadioGroupTemErro->setObjectName(QStringLiteral("RadioGroupTemErro"));
    FRadioSim = new QRadioButton(QStringLiteral("Sim"));
    FRadioSim->setObjectName(QStringLiteral("RadioSim"));
    FRadioNao = new QRadioButton(QStringLiteral("Não"));
    FRadioNao->setObjectName(QStringLiteral("RadioNao"));
    FGrupoTemErro = new QButtonGroup(this);
    // Neither radio starts checked, which Resposta reads as Nenhuma. The answer is read from the
    // radios themselves, not from these ids.
    FGrupoTemErro->addButton(FRadioSim, 0);
    FGrupoTemErro->addButton(FRadioNao, 1);
    auto* radios = new QVBoxLayout(RadioGroupTemErro);
    radios->addWidget(FRadioSim);
    radios->addWidget(FRadioNao);
    ButtonRepetir = Botao(QStringLiteral("ButtonRepetir"), QStringLiteral("Repetir"));
    ButtonBackupRestore =
        Botao(QStringLiteral("ButtonBackupRestore"), QStringLiteral("Backup/Restore"),
              QStringLiteral(
                  "Criar um novo banco com índices e dados desfragmentados (Backup e Restore)"));
    auto* layout = new QVBoxLayout(pagina);
    layout->addWidget(RadioGroupTemErro);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(ButtonRepetir);
    botoes->addWidget(ButtonBackupRestore);
    botoes->addStretch();
    layout->addLayout(botoes);
    layout->addStretch();
    return pagina;
}

QWidget* TnFrmVisual1::CriarPaginaRecuperar() {
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("TabSheetRecuperar"));
    MemoResultado = new QPlainTextEdit(QStringLiteral("Aguarde... tentanto recuperar."));
    MemoResultado->setObjectName(QStringLiteral("MemoResultado"));
    MemoResultado->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoResultado->setReadOnly(true);
    auto* layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MemoResultado);
    return pagina;
}

void TnFrmVisual1::FormCreate(const QString& argumento) {
    // Without visible tabs the user cannot change page past the checks in nPageControl1Changing.
    nPageControl1->tabBar()->hide();
    nPageControl1->setCurrentIndex(0);
    AtualizarTitulo();
    resize(396, 299);
    if (const QScreen* tela = screen()) {
        move(tela->availableGeometry().center() - rect().center());
    }
    // Called by hand because the field got its initial text before textChanged was connected, so
    // no signal has set the buttons yet.
    nEditGDBChange();
    const QString pastaBin = DiretorioBinFirebird();
    if (!argumento.isEmpty()) {
        nEditGDB->setText(argumento);
    }
    // Comes after the argument, so that a bare file name from the command line is resolved too.
    for (QLineEdit* campo : {nEditGDB, nEditgfix, nEditgbak}) {
        LocalizarArquivo(campo, pastaBin);
    }
    // Comes last because it passes on the database path as LocalizarArquivo left it.
    RecuperarTrocas();
}

// Before anything else: a database swap a killed run left (a rebuild cut
// short, a restore of the backup tool's) is finished or undone, and the user
// is told in the memo and in a box.
void TnFrmVisual1::RecuperarTrocas() {
    // The callback ignores its two arguments: it answers with the password in the field, or with
    // the Firebird default when the field is empty.
    const TnResultadoRecuperacao r = RecuperarTrocasPendentes(
        [this](const QString&, const QString&) {
            return EditSenha->text().isEmpty() ? SenhaPadraoFirebird() : EditSenha->text();
        },
        {nEditGDB->text()});
    const QStringList textos = r.Textos();
    if (textos.isEmpty()) {
        return;
    }
    for (const QString& t : textos) {
        // The empty line sets each text apart in the memo; the box shows them all in one message,
        // so the user closes it once.
        MemoResultado->appendPlainText(QString());
        MemoResultado->appendPlainText(t);
    }
    Caixas().Mensagem(this, QString(), textos.join(QStringLiteral("\r\n\r\n")));
}

// The Firebird bin folder first (a standard installation gives the tools'
// full paths), then the program's folder (a database named without folder).
void TnFrmVisual1::LocalizarArquivo(QLineEdit* campo, const QString& pastaBin) {
    // The folders are joined by plain concatenation, so both must end in a separator:
    // "/opt/firebird/bin/" and "gfix" give "/opt/firebird/bin/gfix". When no file is found the
    // text stays as it is.
    const QString texto = campo->text();
    if (texto.isEmpty()) {
        return;
    }
    // Without the isEmpty test, an empty folder would make this look for the bare name in the
    // working directory.
    if (!pastaBin.isEmpty() && QFileInfo(pastaBin + texto).isFile()) {
        campo->setText(pastaBin + texto);
    } else if (QFileInfo(PastaPrograma() + texto).isFile()) {
        campo->setText(PastaPrograma() + texto);
    }
}

void TnFrmVisual1::EscolherArquivo(QLineEdit* campo, const QString& filtro) {
    // The field's current text is offered as the preset name. A cancelled dialog returns an empty
    // text, which must not wipe the field.
    const QString escolhido = FDep.escolherArquivo(this, campo->toolTip(), campo->text(), filtro);
    if (!escolhido.isEmpty()) {
        campo->setText(escolhido);
    }
}

void TnFrmVisual1::nSpeedButtonBancoDeDadosClick() {
    // Patterns come in both cases because file names here may be case-sensitive; a mixed one such
    // as .Fdb is reached through the second filter.
    EscolherArquivo(nEditGDB, QStringLiteral("Bancos e backups Firebird (*.fdb *.gdb *.fbk *.gbk "
                                             "*.FDB *.GDB *.FBK *.GBK);;Todos os arquivos (*)"));
}

void TnFrmVisual1::nSpeedButtonGfixClick() {
    // With the tooltip gfix this gives the filter "gfix (gfix)", which matches files of exactly
    // that name.
    EscolherArquivo(nEditgfix, nEditgfix->toolTip() + QStringLiteral(" (") + nEditgfix->toolTip() +
                                   QLatin1Char(')'));
}

void TnFrmVisual1::nSpeedButtonGbakClick() {
    EscolherArquivo(nEditgbak, nEditgbak->toolTip() + QStringLiteral(" (") + nEditgbak->toolTip() +
                                   QLatin1Char(')'));
}

void TnFrmVisual1::nEditGDBChange() {
    // Judged from the text alone. ButtonReconstruir is left enabled because it also restores a
    // backup; the buttons below need a database.
    const bool banco = !EhBackup(nEditGDB->text());
    ButtonArrumar->setEnabled(banco);
    nButtonProximo->setEnabled(banco);
    ButtonCopiaSegura->setEnabled(banco);
}

} // namespace tn::fendral
