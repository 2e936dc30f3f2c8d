/*
 * Builds the whole control tree of the backup window in one pass and leaves a pointer to most
 * controls in the window's own fields. MontarJanelaBackup takes the starting values from
 * TnTrabalho::Padrao(), has one function build each band and stacks the bands in a root layout.
 * The small helpers create controls without a parent; adding them to layouts, tabs and the
 * splitter gives them one, so in the end the window owns them all. The order of the steps matters
 * in places: labels need their companions to exist already, and the index of a tab or band depends
 * on what was added before it.
 */
#include "tornivo/gui/TnMontagemJanela.h"

#include "tornivo/core/trabalho/TnTrabalho.h"
#include "tornivo/gui/TnPaginaS3.h"
#include "tornivo/gui/TnPaginaSftp.h"
#include "tornivo/gui/TnfrmBackup.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tn::tornivo {

namespace {

// Hands back the same pointer with its own type, so a control can be created, named and assigned
// in one expression.
template <class W> W* Nomeado(W* w, const char* nome) {
    w->setObjectName(QString::fromLatin1(nome));
    return w;
}

QPlainTextEdit* Memo(const char* nome, const QString& dica, const QString& texto) {
    auto* m = Nomeado(new QPlainTextEdit(texto), nome);
    // Each line of a memo is shown as one entry: a long path scrolls sideways instead of looking
    // like two.
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setToolTip(dica);
    // Tab moves on to the next control; otherwise it would put a tab character into the text.
    m->setTabChangesFocus(true);
    // The bands are sized by the user with the splitters; a memo may be as
    // short as one line.
    m->setMinimumHeight(26);
    return m;
}

QLineEdit* Edit(const char* nome, const QString& texto = {}, bool senha = false) {
    auto* e = Nomeado(new QLineEdit(texto), nome);
    if (senha) {
        // Only the display is masked: text() still returns the characters as typed.
        e->setEchoMode(QLineEdit::Password);
    }
    return e;
}

QCheckBox* Marca(const char* nome, const QString& texto) {
    return Nomeado(new QCheckBox(texto), nome);
}

QPushButton* Botao(const char* nome, const QString& texto, const QString& dica = {}) {
    auto* b = Nomeado(new QPushButton(texto), nome);
    b->setToolTip(dica);
    return b;
}

QLabel* Rotulo(const QString& texto, QWidget* companheiro = nullptr) {
    auto* l = new QLabel(texto);
    // With a buddy, the letter after "&" in the caption moves the focus to that control. Without
    // one the label is plain text until somebody sets a buddy.
    l->setBuddy(companheiro);
    return l;
}

// A band of the splitter: a label over its memo, at the height the job
// editor has always had.
QWidget* BandaMemo(QLabel* rotulo, QWidget* conteudo, int altura) {
    auto* banda = new QWidget;
    auto* v = new QVBoxLayout(banda);
    v->setContentsMargins(4, 2, 4, 2);
    v->setSpacing(2);
    v->addWidget(rotulo);
    // The stretch gives the memo all the spare height, and the label keeps its own.
    v->addWidget(conteudo, 1);
    // This sets a size, not a fixed height, so the splitter stays free to change it.
    banda->resize(banda->width(), altura);
    return banda;
}

QWidget* BandaBases(TnfrmBackup& j, TnPartesJanela& partes) {
    j.ScrollBoxFb = Nomeado(new QScrollArea, "ScrollBoxFb");
    // The content widget follows the width of the box, so the rows fill it as the window grows.
    j.ScrollBoxFb->setWidgetResizable(true);
    // The box itself is no stop for the keyboard; the focus goes to the controls in the rows.
    j.ScrollBoxFb->setFocusPolicy(Qt::NoFocus);
    j.ScrollBoxFb->setMinimumHeight(26);
    auto* linhas = new QWidget;
    linhas->setObjectName(QStringLiteral("ScrollBoxFbConteudo"));
    partes.LayoutBases = new QVBoxLayout(linhas);
    partes.LayoutBases->setContentsMargins(0, 0, 0, 0);
    partes.LayoutBases->setSpacing(1); // each row 1 pixel below the one before
    // The rows never squeeze into each other: the box scrolls instead.
    partes.LayoutBases->setSizeConstraint(QLayout::SetMinimumSize);
    // Takes the space left under the rows, which keeps a few of them together at the top. It
    // counts as an item of the layout: with three rows count() is 4, and a row appended after it
    // would land below the empty space. New rows therefore have to be inserted before it.
    partes.LayoutBases->addStretch(1);
    // The layout must already be on linhas at this point, as Qt requires of a widget handed to a
    // scroll area; the box then owns it.
    j.ScrollBoxFb->setWidget(linhas);

    j.ButtonAdd = Botao("ButtonAdd", QStringLiteral("Ad&icionar"));
    j.ButtonDel = Botao("ButtonDel", QStringLiteral("Deleta&r"));
    auto* botoes = new QVBoxLayout;
    botoes->setSpacing(2);
    for (QPushButton* b : {j.ButtonAdd, j.ButtonDel}) {
        // Deleting acts on the row that has the focus; the button must not
        // take it away.
        b->setFocusPolicy(Qt::NoFocus);
        botoes->addWidget(b);
    }
    botoes->addStretch(1);

    auto* linha = new QHBoxLayout;
    linha->addWidget(j.ScrollBoxFb, 1);
    linha->addLayout(botoes);

    // No buddy yet, because this function creates no rows. The label goes back to the caller in
    // partes so that it can be given one later.
    partes.LabelBases = Rotulo(QStringLiteral(
        "Arquivos &Firebird para Backup (gbak deve estar instalado: firebird3.0-utils)"));
    auto* banda = new QWidget;
    auto* v = new QVBoxLayout(banda);
    v->setContentsMargins(4, 4, 4, 2);
    v->setSpacing(2);
    v->addWidget(partes.LabelBases);
    v->addLayout(linha, 1);
    return banda;
}

QWidget* BandaDestinos(TnfrmBackup& j, const TnTrabalho& padrao) {
    j.EditDestino = Memo("EditDestino", QString(), padrao.EditDestino);
    j.ButtonProcurarDestino = Botao("ButtonProcurarDestino", QStringLiteral("..."));
    j.ButtonProcurarDestino->setFixedWidth(28);
    j.EditMascara = Edit("EditMascara", padrao.EditMascara);
    j.CheckBoxDelLocal =
        Marca("CheckBoxDelLocal", QStringLiteral("Deletar backup da primeira linha do destino"));
    // Empty keeps every backup, as jobs did before these fields.
    j.EditManterUltimos = Edit("EditManterUltimos", padrao.EditManterUltimos);
    j.EditManterDias = Edit("EditManterDias", padrao.EditManterDias);
    for (QLineEdit* e : {j.EditManterUltimos, j.EditManterDias}) {
        // Limits what can be typed to 0 to 99999, but an emptied field is still allowed, as Qt
        // treats it as an unfinished number. Text set by code is not checked at all, so a reader
        // of these fields must cope with an empty text and cannot rely on the range.
        e->setValidator(new QIntValidator(0, 99999, e));
        // Room for a few digits, no more: the row shares the band with the
        // destinations at the window's usual width.
        e->setMinimumWidth(36);
        e->setMaximumWidth(56);
    }
    j.EditManterUltimos->setToolTip(
        QStringLiteral("Depois de um backup sem erros, remove os backups mais antigos deste "
                       "trabalho em cada pasta de destino e no servidor. Vazio: mantém todos."));
    // Both fields share one hint, so the first must have its text before this line.
    j.EditManterDias->setToolTip(j.EditManterUltimos->toolTip());
    // One row under the destinations: the band keeps the height it has
    // always had.
    auto* retencao = new QHBoxLayout;
    retencao->setSpacing(4);
    retencao->addWidget(Rotulo(QStringLiteral("Manter os últimos N backups"), j.EditManterUltimos));
    retencao->addWidget(j.EditManterUltimos);
    retencao->addSpacing(4);
    retencao->addWidget(
        Rotulo(QStringLiteral("Manter backups dos últimos N dias"), j.EditManterDias));
    retencao->addWidget(j.EditManterDias);
    retencao->addStretch(1);

    auto* esquerda = new QVBoxLayout;
    esquerda->setSpacing(2);
    esquerda->addWidget(Rotulo(QStringLiteral("Pastas &Destinos Backup"), j.EditDestino));
    auto* memo = new QHBoxLayout;
    memo->addWidget(j.EditDestino, 1);
    // Aligned to the top, the button stays beside the first line of the memo however tall the band
    // becomes.
    memo->addWidget(j.ButtonProcurarDestino, 0, Qt::AlignTop);
    esquerda->addLayout(memo, 1);
    esquerda->addLayout(retencao);

    auto* direita = new QVBoxLayout;
    direita->setSpacing(2);
    direita->addWidget(Rotulo(QStringLiteral("Mascara nome arquivo:"), j.EditMascara));
    direita->addWidget(j.EditMascara);
    direita->addWidget(j.CheckBoxDelLocal);
    direita->addStretch(1);

    auto* banda = new QWidget;
    auto* h = new QHBoxLayout(banda);
    h->setContentsMargins(4, 2, 4, 2);
    // The two sides share the width 3 to 2, so of 1000 pixels about 600 go to the folders, as far
    // as the minimum widths allow.
    h->addLayout(esquerda, 3);
    h->addLayout(direita, 2);
    return banda;
}

// A delivery page: a line of check boxes over two columns of labelled edits.
// Every row holds two fields, each label beside its edit.
struct TnCampoPagina {
    // UTF-8 text, decoded as such in Pagina; read as Latin-1, a caption such as "Usuário" would
    // come out garbled.
    const char* rotulo;
    QWidget* edit;
};

struct TnMarcaPagina {
    QWidget* marca;
    // How many of the grid's four columns the check box spans.
    int colunas;
};

// Lays out a page on a grid of four columns: label, edit, label, edit. The check boxes all go on
// row 0 and do not wrap, so their spans may add up to 4 at most. The sum must also be even, or a
// label would start in an edit's column and the pairs would no longer line up.
QWidget* Pagina(const QList<TnMarcaPagina>& topo, const QList<TnCampoPagina>& campos) {
    auto* pagina = new QWidget;
    auto* g = new QGridLayout(pagina);
    g->setContentsMargins(6, 4, 6, 4);
    g->setVerticalSpacing(3);
    int coluna = 0;
    for (const TnMarcaPagina& m : topo) {
        g->addWidget(m.marca, 0, coluna, 1, m.colunas);
        coluna += m.colunas;
    }
    // Fields follow the check boxes, on their row when there is room.
    int i = coluna;
    for (const TnCampoPagina& c : campos) {
        // Here i counts grid cells, four to a row and two to a field. On the FTP page the check
        // boxes span 2+1+1 = 4, so the host starts at cell 4, which is row 1, column 0, and the
        // folder at cell 6, row 1, column 2. On the email page they span 2, so the first field
        // sits at row 0, column 2, beside them.
        const int linha = i / 4;
        const int col = i % 4;
        g->addWidget(Rotulo(QString::fromUtf8(c.rotulo), c.edit), linha, col);
        g->addWidget(c.edit, linha, col + 1);
        i += 2;
    }
    // Only the edit columns, 1 and 3, take spare width; the labels stay as wide as their text.
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    return pagina;
}

// Takes no default job, unlike the notices page: its boxes start unchecked and its edits empty.
QWidget* PaginaFtp(TnfrmBackup& j) {
    j.CheckBoxCopiarServidor =
        Marca("CheckBoxCopiarServidor", QStringLiteral("Copiar p/ Servidor FTP"));
    j.CheckBoxModoPassivo = Marca("CheckBoxModoPassivo", QStringLiteral("Modo Passivo"));
    j.CheckBoxFtpTls = Marca("CheckBoxFtpTls", QStringLiteral("Usar TLS"));
    j.EditHost = Edit("EditHost");
    j.EditDiretorio = Edit("EditDiretorio");
    j.EditUsuario = Edit("EditUsuario");
    j.EditSenhaServidor = Edit("EditSenhaServidor", {}, true);
    return Pagina(
        {{j.CheckBoxCopiarServidor, 2}, {j.CheckBoxModoPassivo, 1}, {j.CheckBoxFtpTls, 1}},
        {{"Host (Nome ou IP)", j.EditHost},
         {"Pasta", j.EditDiretorio},
         {"Usuário", j.EditUsuario},
         {"Senha", j.EditSenhaServidor}});
}

QWidget* PaginaEmail(TnfrmBackup& j) {
    j.CheckBoxEnviarEmail = Marca("CheckBoxEnviarEmail", QStringLiteral("Enviar p/ Email"));
    j.CheckBoxEmailTls = Marca("CheckBoxEmailTls", QStringLiteral("Usar TLS"));
    j.EditDivdirAnexo = Edit("EditDivdirAnexo");
    j.EditEmailHost = Edit("EditEmailHost");
    j.EditEmails = Edit("EditEmails");
    j.EditEmailUsuario = Edit("EditEmailUsuario");
    j.EditEmailSenha = Edit("EditEmailSenha", {}, true);
    // The two check boxes leave half of the first row free, and the first field fills it. Five
    // fields thus fit in three rows, and a third check box here would shift every field.
    return Pagina({{j.CheckBoxEnviarEmail, 1}, {j.CheckBoxEmailTls, 1}},
                  {{"Dividir Anexo (b)", j.EditDivdirAnexo},
                   {"Host (Nome ou IP)", j.EditEmailHost},
                   {"Emails", j.EditEmails},
                   {"Usuário", j.EditEmailUsuario},
                   {"Senha", j.EditEmailSenha}});
}

QWidget* PaginaAvisos(TnfrmBackup& j, const TnTrabalho& padrao) {
    j.CheckBoxAvisarEmail = Marca("CheckBoxAvisarEmail", QStringLiteral("Avisar falhas por email"));
    j.CheckBoxAvisarEmail->setChecked(padrao.CheckBoxAvisarEmail);
    j.CheckBoxAvisarDiario = Marca("CheckBoxAvisarDiario", QStringLiteral("Diário do sistema"));
    j.CheckBoxAvisarDiario->setToolTip(
        QStringLiteral("Cada backup agendado deixa uma linha no diário do sistema "
                       "(journalctl --user -t tornivo)"));
    j.CheckBoxAvisarDiario->setChecked(padrao.CheckBoxAvisarDiario);
    j.CheckBoxAvisarDesktop = Marca("CheckBoxAvisarDesktop", QStringLiteral("Notificação na tela"));
    j.CheckBoxAvisarDesktop->setChecked(padrao.CheckBoxAvisarDesktop);
    j.CheckBoxAvisarBase = Marca("CheckBoxAvisarBase", QStringLiteral("Aviso no sistema"));
    j.CheckBoxAvisarBase->setToolTip(QStringLiteral(
        "Grava \"Falha no backup automático\" nos avisos da base da primeira linha"));
    j.CheckBoxAvisarBase->setChecked(padrao.CheckBoxAvisarBase);
    j.EditAvisarFalhas = Edit("EditAvisarFalhas");
    j.EditAvisarFalhas->setToolTip(
        QStringLiteral("Endereços separados por \";\"; vazio: os emails da aba Email"));
    // Built by hand rather than through Pagina, because three check boxes side by side do not fit
    // its pairs of label and edit.
    auto* pagina = new QWidget;
    auto* g = new QGridLayout(pagina);
    g->setContentsMargins(6, 4, 6, 4);
    g->setVerticalSpacing(3);
    g->addWidget(j.CheckBoxAvisarEmail, 0, 0, 1, 3);
    g->addWidget(Rotulo(QStringLiteral("Avisar falhas para"), j.EditAvisarFalhas), 1, 0);
    g->addWidget(j.EditAvisarFalhas, 1, 1, 1, 2);
    g->addWidget(j.CheckBoxAvisarDiario, 2, 0);
    g->addWidget(j.CheckBoxAvisarDesktop, 2, 1);
    g->addWidget(j.CheckBoxAvisarBase, 2, 2);
    // The last column takes the spare width, and the address edit reaches into it, so the edit
    // grows with the page.
    g->setColumnStretch(2, 1);
    return pagina;
}

QWidget* BandaOpcoes(TnfrmBackup& j, const TnTrabalho& padrao) {
    j.EditSenhaZip = Edit("EditSenhaZip", padrao.EditSenhaZip, true);
    j.CheckBoxUsar7Zip = Marca("CheckBoxUsar7Zip", QStringLiteral("Usar 7 Zip"));
    j.CheckBoxHibernar = Marca("CheckBoxHibernar", QStringLiteral("Hibernar ao finalizar"));
    j.ButtonAgendar = Botao("ButtonAgendar", QStringLiteral("&Agendar tarefa"));
    j.CheckBoxRestore = Marca("CheckBoxRestore", QStringLiteral("Restore ao Finalizar"));
    j.CheckBoxRestore->setToolTip(
        QStringLiteral("Marque esta opção se deseja que seja efetuado um Restore "
                       "automaticamene no final do Backup"));
    j.CheckBoxTestarRestauracao =
        Marca("CheckBoxTestarRestauracao", QStringLiteral("Testar restauração"));
    j.CheckBoxTestarRestauracao->setToolTip(
        QStringLiteral("Restaura cada backup numa base temporária, valida e confere os "
                       "registros de cada tabela, sem tocar na base em uso"));
    // Of the check boxes in this column, only this one takes its state from the default job; the
    // others start unchecked.
    j.CheckBoxTestarRestauracao->setChecked(padrao.CheckBoxTestarRestauracao);

    auto* esquerda = new QGridLayout;
    esquerda->setVerticalSpacing(3);
    esquerda->addWidget(Rotulo(QStringLiteral("Senha ZIP"), j.EditSenhaZip), 0, 0);
    esquerda->addWidget(j.EditSenhaZip, 0, 1);
    esquerda->addWidget(j.CheckBoxUsar7Zip, 1, 0);
    esquerda->addWidget(j.CheckBoxHibernar, 1, 1);
    esquerda->addWidget(j.ButtonAgendar, 2, 0, 1, 2);
    esquerda->addWidget(j.CheckBoxRestore, 3, 0);
    esquerda->addWidget(j.CheckBoxTestarRestauracao, 3, 1);
    // Row 4 is empty and takes the spare height, which keeps the rows above close together.
    esquerda->setRowStretch(4, 1);

    j.PageControl1 = Nomeado(new QTabWidget, "PageControl1");
    j.PageControl1->setTabPosition(QTabWidget::West);
    j.PageControl1->addTab(PaginaFtp(j), QStringLiteral("FTP "));
    j.PageControl1->addTab(PaginaEmail(j), QStringLiteral("Email"));
    j.PageControl1->addTab(PaginaAvisos(j, padrao), QStringLiteral("Avisos"));
    // Only three tabs exist so far, and Qt ignores an index beyond them. MontarJanelaBackup
    // selects the page again once the others are in.
    j.PageControl1->setCurrentIndex(padrao.PageControl1);

    auto* banda = new QWidget;
    auto* h = new QHBoxLayout(banda);
    h->setContentsMargins(4, 2, 4, 2);
    h->addLayout(esquerda, 0);
    h->addWidget(j.PageControl1, 1);
    return banda;
}

QWidget* BandaExecucao(TnfrmBackup& j) {
    j.ButtonIniciarTornivo = Botao("ButtonIniciarTornivo", QStringLiteral("&Iniciar"),
                                   QStringLiteral("Iniciar o Tornivo"));
    j.ButtonCancelarTornivo = Botao("ButtonCancelarTornivo", QStringLiteral("&Cancelar"),
                                    QStringLiteral("Cancelar o Tornivo"));
    j.ProgressBarTornivo = Nomeado(new QProgressBar, "ProgressBarTornivo");
    j.ProgressBarTornivo->setValue(0);
    j.ProgressBarTornivo->setTextVisible(false);
    j.Label7 = Nomeado(new QLabel(QStringLiteral("Arquivos")), "Label7");
    // Shows the text literally. Left to detect the format itself, the label could take a status
    // text with "<b>" in it for markup.
    j.Label7->setTextFormat(Qt::PlainText);
    // The run's place among its steps, beside the bar of the current one.
    j.LabelEtapa = Nomeado(new QLabel, "LabelEtapa");
    j.LabelEtapa->setTextFormat(Qt::PlainText);
    j.ButtonHistorico = Botao("ButtonHistorico", QStringLiteral("&Histórico"),
                              QStringLiteral("Os backups deste trabalho e o resultado de cada um"));
    j.LabelAtraso = Nomeado(new QLabel, "LabelAtraso");
    j.LabelAtraso->setTextFormat(Qt::PlainText);
    j.LabelAtraso->setStyleSheet(
        QStringLiteral("QLabel { background: #fff3b0; color: #5a4500; padding: 3px; }"));
    // Hidden explicitly, so showing the window does not bring it up, and the layout keeps no room
    // for it. Whoever has something to report must set the text and call show().
    j.LabelAtraso->hide();

    auto* linha = new QHBoxLayout;
    linha->addWidget(j.ButtonIniciarTornivo);
    linha->addWidget(j.ButtonCancelarTornivo);
    linha->addWidget(j.LabelEtapa);
    linha->addWidget(j.ProgressBarTornivo, 1);
    linha->addWidget(j.ButtonHistorico);

    auto* banda = new QWidget;
    auto* v = new QVBoxLayout(banda);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(4);
    v->addWidget(j.LabelAtraso);
    v->addLayout(linha);
    v->addWidget(j.Label7);
    return banda;
}

} // namespace

TnPartesJanela MontarJanelaBackup(TnfrmBackup& j) {
    const TnTrabalho padrao = TnTrabalho::Padrao();
    TnPartesJanela partes{};

    // The three memos are created before the bands, because each is passed to its label as the
    // buddy and to BandaMemo as the content.
    j.MemoLinhaComando =
        Memo("MemoLinhaComando", QStringLiteral("Linhas de comando para serem executadas"),
             padrao.MemoLinhaComando);
    j.MemoBackup = Memo("MemoBackup",
                        QStringLiteral("Arquivos e/ou pastas para Tornivo, uses _{nome} para "
                                       "dividir em mais arquivos."),
                        padrao.MemoBackup);
    j.MemoExclusao = Memo(
        "MemoExclusao",
        QStringLiteral("Extensões ou arquivos para serem ignorados no Tornivo (exemplo *.dcu), "
                       "todos os arquivos *.dcu existentes nas pastas informadas acima serão "
                       "ignorados"),
        padrao.MemoExclusao);

    partes.Bandas = Nomeado(new QSplitter(Qt::Vertical), "SplitterBandas");
    // Dragging a handle stops at a band's minimum height, so no band can be made to vanish.
    partes.Bandas->setChildrenCollapsible(false);
    // The order of these calls fixes both the order on screen and the index of each band:
    // databases 0, commands 1, sources 2, exclusions 3, destinations 4.
    partes.Bandas->addWidget(BandaBases(j, partes));
    partes.Bandas->addWidget(BandaMemo(
        Rotulo(QStringLiteral("&Linhas de Comando"), j.MemoLinhaComando), j.MemoLinhaComando, 72));
    partes.Bandas->addWidget(BandaMemo(
        Rotulo(QStringLiteral("&Pastas/Arquivos para Backup"), j.MemoBackup), j.MemoBackup, 100));
    partes.Bandas->addWidget(BandaMemo(
        Rotulo(QStringLiteral("Pastas/Arquivos para &EXCLUSÃO do Tornivo"), j.MemoExclusao),
        j.MemoExclusao, 98));
    partes.Bandas->addWidget(BandaDestinos(j, padrao));
    // Only the sources band takes what the window gains in height.
    for (int i = 0; i < partes.Bandas->count(); ++i) {
        // Index 2 is the sources band; it has to change here if a band is ever added or moved
        // above it.
        partes.Bandas->setStretchFactor(i, i == 2 ? 1 : 0);
    }

    auto* opcoes = BandaOpcoes(j, padrao);
    // At least 95 pixels, or more if the content asks for it: a hint of 80 gives 95, a hint of 130
    // stays 130. It is measured before the S3 and SFTP pages are added, so their size has no part
    // in it.
    opcoes->setFixedHeight(opcoes->sizeHint().height() < 95 ? 95 : opcoes->sizeHint().height());
    // Further delivery pages keep the band at that height: their tabs
    // scroll in the tab bar rather than squeeze the bands above.
    j.PaginaS3 = new TnPaginaS3;
    j.PageControl1->setUsesScrollButtons(true);
    j.PageControl1->insertTab(2, j.PaginaS3, QStringLiteral("S3"));
    auto* sftp = new TnPaginaSftp;
    // The page is kept in no field of the window, so this signal is how its changes reach it. The
    // connection ends by itself when either side is destroyed.
    QObject::connect(sftp, &TnPaginaSftp::Alterado, &j, &TnfrmBackup::MemoFirebirdChange);
    // Position 3 is right only because S3 has just taken 2. The final order is FTP 0, Email 1, S3
    // 2, SFTP 3, Avisos 4.
    j.PageControl1->insertTab(3, sftp, QStringLiteral("SFTP"));
    // Repeated because the inserted tabs moved the later ones. A default of 2 had selected Avisos,
    // which is now at 4; selecting 2 again opens S3. The default index therefore counts in the
    // final order.
    j.PageControl1->setCurrentIndex(padrao.PageControl1);

    // Installs the layout on the window itself. A widget accepts only one layout, so this function
    // may run only once for each window.
    auto* raiz = new QVBoxLayout(&j);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    // Only the splitter takes spare height; the options and the run band below keep theirs.
    raiz->addWidget(partes.Bandas, 1);
    raiz->addWidget(opcoes);
    raiz->addWidget(BandaExecucao(j));

    // Passwords show "*" for each character, as the users know them.
    j.setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    // The pointers in partes are borrowed: the window owns what they point to, and they are valid
    // only as long as it lives.
    return partes;
}

} // namespace tn::tornivo
