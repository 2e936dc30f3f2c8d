/*
 * Builds the Firebird tuning dialog: machine and installation fields on the left, database and
 * server kind on the right, and below them the save button and the read-only text for
 * firebird.conf. The constructor first sets default functions for querying the database, finding
 * the installation and showing errors, then creates the controls, then calls LigarReacoes. The
 * setters swap those functions, so a caller that wants others must do so after construction and
 * before the dialog uses them. Saving starts disabled, and HabilitarSalvar is the switch for it.
 */
#include "fendral/gui/TnfrmFirebirdConf.h"

#include "shared/firebird/InstalacaoFirebird.h"
#include "shared/gui/TnAjudaF1.h"
#include "shared/gui/TnCaixasQt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace tn::fendral {

namespace {

const QString DicaPerc = QStringLiteral("para servidores dedicados ao firebird pode ser usado 80%");

// Returns the widget with its own type, so that creating, naming and assigning it to a member fit
// in one expression.
template <class T> T* Nomeado(T* w, const QString& nome) {
    w->setObjectName(nome);
    return w;
}

QLabel* Nota(const QString& texto) {
    auto* l = new QLabel(texto);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setItalic(true);
    l->setFont(f);
    return l;
}

// For texts the program writes: they can be selected with the mouse and copied, but not edited.
QLabel* Mostrador(const QString& nome, const QString& texto = QString()) {
    auto* l = Nomeado(new QLabel(texto), nome);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

TnfrmFirebirdConf::TnfrmFirebirdConf(const QString& senhaPadrao, QWidget* pai)
    : QDialog(pai), FConsultor(ConsultarBaseFirebird), FLocalizarFirebird(DiretorioFirebird) {
    setObjectName(QStringLiteral("nfrmFirebirdConf"));
    setWindowTitle(QStringLiteral("nfrmFirebirdConf"));
    FMostrarErro = [this](const QString& texto) { TnCaixasQt().MostrarErro(this, texto); };
    // The controls and FPausaArquivo exist only after this call, so nothing that uses them may
    // move above it.
    CriarControles(senhaPadrao);
    LigarReacoes();
    // The lambda calls the member at the time of the error, not a copy of it, so a function given
    // later to DefinirMostrarErro serves help errors as well.
    new TnAjudaF1(this, QStringLiteral("Fendral.htm"),
                  [this](const QString& texto) { FMostrarErro(texto); });
    resize(706, 642);
    // Takes the parent's screen, or the primary one without a parent. The pointer can be null, and
    // then the dialog is not moved.
    if (const QScreen* tela = pai ? pai->screen() : QApplication::primaryScreen()) {
        // Moves a copy of the rectangle by its centre and uses only the corner, so the size stays
        // 706 by 642. On an available area of 1920 by 1080 starting at (0, 0), the corner lands
        // near (607, 219).
        QRect r = geometry();
        r.moveCenter(tela->availableGeometry().center());
        move(r.topLeft());
    }
}

void TnfrmFirebirdConf::CriarControles(const QString& senhaPadrao) {
    auto* raiz = new QVBoxLayout(this);

    nCheckBoxEhServidor = Nomeado(
        new QCheckBox(QStringLiteral("Esta máquina é o servidor do bando de dados firebird?")),
        QStringLiteral("nCheckBoxEhServidor"));
    nCheckBoxdedicado = Nomeado(new QCheckBox(QStringLiteral("É dedicado só a isto?")),
                                QStringLiteral("nCheckBoxdedicado"));
    auto* topo = new QHBoxLayout;
    topo->addWidget(nCheckBoxEhServidor);
    topo->addWidget(nCheckBoxdedicado);
    topo->addStretch();
    raiz->addLayout(topo);

    auto* colunas = new QHBoxLayout;
    raiz->addLayout(colunas);

    // Left: the machine and the installation.
    auto* maquina = new QGridLayout;
    colunas->addLayout(maquina, 1);
    int linha = 0;
    // The grid and the row are parameters so that both columns can use it; the row advances after
    // the field is placed. On the left, memory takes row 0 and the percentage row 1, which puts
    // nLabelMemFB in row 2, under the fields.
    const auto campo = [](QGridLayout* g, int& l, const QString& rotulo, QWidget* w) {
        auto* r = new QLabel(rotulo);
        r->setBuddy(w);
        g->addWidget(r, l, 0);
        g->addWidget(w, l++, 1);
    };
    nEditMemoria = Nomeado(new QLineEdit, QStringLiteral("nEditMemoria"));
    campo(maquina, linha, QStringLiteral("Memória Total (MB)"), nEditMemoria);
    nEditPerc = Nomeado(new QLineEdit, QStringLiteral("nEditPerc"));
    nEditPerc->setToolTip(DicaPerc);
    campo(maquina, linha, QStringLiteral("% para firebird"), nEditPerc);
    nLabelMemFB = Mostrador(QStringLiteral("nLabelMemFB"));
    maquina->addWidget(nLabelMemFB, linha++, 1);
    nEditQuantCPU = Nomeado(new QLineEdit, QStringLiteral("nEditQuantCPU"));
    nEditQuantCPU->setToolTip(DicaPerc);
    campo(maquina, linha, QStringLiteral("Quant CPU"), nEditQuantCPU);
    // Created empty; the height limit below keeps a long list of processors from stretching the
    // column.
    nCheckListBoxCPU = Nomeado(new QListWidget, QStringLiteral("nCheckListBoxCPU"));
    nCheckListBoxCPU->setMaximumHeight(90);
    campo(maquina, linha, QStringLiteral("Quant usar"), nCheckListBoxCPU);
    maquina->addWidget(
        Nota(QStringLiteral("Quando tiver mais que um processador utilizar do segundo "
                            "em diante, pois o sistema operacional usa o primeiro.")),
        linha++, 0, 1, 2);
    LabelCPUsMarcadas = Mostrador(QStringLiteral("LabelCPUsMarcadas"));
    maquina->addWidget(LabelCPUsMarcadas, linha++, 0, 1, 2);
    maquina->addWidget(
        Nota(QStringLiteral("A máscara de processadores (CpuAffinityMask) só vale para "
                            "servidores Windows; no Linux ela não é gravada.")),
        linha++, 0, 1, 2);
    nEditDirFB = Nomeado(new QLineEdit, QStringLiteral("nEditDirFB"));
    campo(maquina, linha, QStringLiteral("Diretório Firebird"), nEditDirFB);
    nEditArqFbConf = Nomeado(new QLineEdit, QStringLiteral("nEditArqFbConf"));
    campo(maquina, linha, QStringLiteral("Arquivo Firebird.conf"), nEditArqFbConf);
    maquina->addWidget(Nota(QStringLiteral("Este caminho é necessário para salvar configurações.")),
                       linha++, 0, 1, 2);
    // linha is now the first unused row; giving it the stretch keeps the rows above packed at the
    // top.
    maquina->setRowStretch(linha, 1);

    // Right: the database and the server kind.
    auto* base = new QGridLayout;
    colunas->addLayout(base, 1);
    // The counter restarts because the right column is a grid of its own.
    linha = 0;
    nEditServidor = Nomeado(new QLineEdit, QStringLiteral("nEditServidor"));
    campo(base, linha, QStringLiteral("Servidor"), nEditServidor);
    nEditPorta = Nomeado(new QLineEdit, QStringLiteral("nEditPorta"));
    campo(base, linha, QStringLiteral("Porta"), nEditPorta);
    nEditArquivo = Nomeado(new QLineEdit(QStringLiteral("/vovevuzi/mirvane.fdb")),
                           QStringLiteral("nEditArquivo"));
    campo(base, linha, QStringLiteral("Arquivo"), nEditArquivo);
    nEditUsuario = Nomeado(new QLineEdit(QStringLiteral("SYSDBA")), QStringLiteral("nEditUsuario"));
    campo(base, linha, QStringLiteral("Usuário"), nEditUsuario);
    nEditSenha = Nomeado(new QLineEdit(senhaPadrao), QStringLiteral("nEditSenha"));
    nEditSenha->setEchoMode(QLineEdit::Password);
    campo(base, linha, QStringLiteral("Senha"), nEditSenha);
    base->addWidget(
        Nota(QStringLiteral("Configure onde está o servidor para possibilitar uma análise "
                            "mais precisa.")),
        linha++, 0, 1, 2);
    nLabelInfoConexao = Mostrador(QStringLiteral("nLabelInfoConexao"));
    base->addWidget(nLabelInfoConexao, linha++, 0, 1, 2);
    nCheckBoxClassic = Nomeado(new QCheckBox(QStringLiteral("Firebird Classic?")),
                               QStringLiteral("nCheckBoxClassic"));
    base->addWidget(nCheckBoxClassic, linha++, 0, 1, 2);
    base->addWidget(
        Nota(QStringLiteral("Esta informação é essencial pois há diferença de configuração.")),
        linha++, 0, 1, 2);
    nEditQuantUsuario = Nomeado(new QLineEdit, QStringLiteral("nEditQuantUsuario"));
    campo(base, linha, QStringLiteral("Quant Usuário"), nEditQuantUsuario);
    nLabelConectados = Mostrador(QStringLiteral("nLabelConectados"));
    base->addWidget(nLabelConectados, linha++, 1);
    ComboBoxPageSize = Nomeado(new QComboBox, QStringLiteral("ComboBoxPageSize"));
    ComboBoxPageSize->setToolTip(
        QStringLiteral("O padrão anterior era 4096, mas estamos mudando para 8192."));
    ComboBoxPageSize->addItems({QStringLiteral("Não sei"), QStringLiteral("4096"),
                                QStringLiteral("8192"), QStringLiteral("16384")});
    // Adding items to an empty combo box selects the first, so the choice is cleared afterwards.
    // Index -1, nothing chosen yet, stays distinct from index 0, the answer that the size is not
    // known.
    ComboBoxPageSize->setCurrentIndex(-1);
    campo(base, linha, QStringLiteral("Tamanho página"), ComboBoxPageSize);
    base->addWidget(Nota(QStringLiteral("Utilizada para calcular a quantidade de páginas poder ser "
                                        "alocadas.")),
                    linha++, 0, 1, 2);
    LabelBase = Mostrador(QStringLiteral("LabelBase"));
    base->addWidget(LabelBase, linha++, 0, 1, 2);
    LabelFireBird = Mostrador(QStringLiteral("LabelFireBird"), QStringLiteral("Versão: "));
    base->addWidget(LabelFireBird, linha++, 0, 1, 2);
    base->addWidget(new QLabel(QStringLiteral("Configuração atual: ")), linha, 0, Qt::AlignTop);
    LabelCfgAtual = Mostrador(QStringLiteral("LabelCfgAtual"));
    // Its four short lines must all show: a wrapping label would be squeezed
    // below them by the rest of the column.
    LabelCfgAtual->setWordWrap(false);
    // The height follows the font: a line spacing of 16 and a margin of 0 reserve 64 pixels.
    LabelCfgAtual->setMinimumHeight(LabelCfgAtual->fontMetrics().lineSpacing() * 4 +
                                    2 * LabelCfgAtual->margin());
    base->addWidget(LabelCfgAtual, linha++, 1);
    base->setRowStretch(linha, 1);

    auto* salvar = new QHBoxLayout;
    ButtonSalvarConfiguracoes = Nomeado(new QPushButton(QStringLiteral("&Salvar Configurações")),
                                        QStringLiteral("ButtonSalvarConfiguracoes"));
    // Enter in a field confirms that field; it must not rewrite firebird.conf.
    ButtonSalvarConfiguracoes->setAutoDefault(false);
    LabelButtonSalvarConfiguracoes =
        Mostrador(QStringLiteral("LabelButtonSalvarConfiguracoes"),
                  QStringLiteral("Depois de salvar é necessário reiniciar o Banco."));
    salvar->addWidget(ButtonSalvarConfiguracoes);
    salvar->addWidget(LabelButtonSalvarConfiguracoes, 1);
    raiz->addLayout(salvar);
    // Must follow the creation of the button and its label, since it uses both pointers.
    HabilitarSalvar(false);

    raiz->addWidget(new QLabel(QStringLiteral("Configurações para o arquivo Firebird.Conf")));
    Memo1 = Nomeado(new QPlainTextEdit, QStringLiteral("Memo1"));
    // Set before the minimum height is computed, which measures this font. With a line spacing of
    // 16, a frame width of 1 and a document margin of 4, the minimum is 96 + 2 + 8 = 106: six
    // lines, one to spare.
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setReadOnly(true);
    // The proposal's five lines, whole, whatever the fonts make of the rest.
    Memo1->setMinimumHeight(Memo1->fontMetrics().lineSpacing() * 6 + 2 * Memo1->frameWidth() +
                            static_cast<int>(2 * Memo1->document()->documentMargin()));
    raiz->addWidget(Memo1, 1);

    // Made to wait for a pause: it fires once, 700 ms after the last start(), and a start() while
    // it is pending begins the wait again. It is only prepared here, not started.
    FPausaArquivo = new QTimer(this);
    FPausaArquivo->setSingleShot(true);
    FPausaArquivo->setInterval(700);
}

void TnfrmFirebirdConf::HabilitarSalvar(bool habilitar) {
    // The button and its note about restarting change together, so the note looks active only
    // while saving is possible.
    ButtonSalvarConfiguracoes->setEnabled(habilitar);
    LabelButtonSalvarConfiguracoes->setEnabled(habilitar);
}

void TnfrmFirebirdConf::DefinirConsultor(TnConsultor consultor) {
    // Takes the place of ConsultarBaseFirebird, the constructor's default, for queries made after
    // this call.
    FConsultor = std::move(consultor);
}

void TnfrmFirebirdConf::DefinirLocalizadorFirebird(std::function<QString()> localizar) {
    // Takes the place of DiretorioFirebird for lookups made after this call.
    FLocalizarFirebird = std::move(localizar);
}

void TnfrmFirebirdConf::DefinirMostrarErro(std::function<void(const QString&)> mostrar) {
    // Must not be empty: the help callback calls it without a check, and an empty std::function
    // throws std::bad_function_call.
    FMostrarErro = std::move(mostrar);
}

} // namespace tn::fendral
