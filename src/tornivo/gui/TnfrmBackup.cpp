#include "tornivo/gui/TnfrmBackup.h"

#include "shared/arquivo/ArquivoExclusivo.h"
#include "shared/gui/TnAjudaF1.h"
#include "shared/programa/Programa.h"
#include "shared/programa/TnErro.h"
#include "tornivo/core/inicio/RecuperarTrocasInicio.h"
#include "tornivo/core/inicio/TnInicio.h"
#include "tornivo/core/trabalho/TnConfiguracao.h"
#include "tornivo/core/trabalho/TnRecentes.h"
#include "tornivo/gui/LogGui.h"
#include "tornivo/gui/TfraFbBase.h"
#include "tornivo/gui/TnDialogosQt.h"
#include "tornivo/gui/TnHostJanela.h"
#include "tornivo/gui/TnMontagemJanela.h"
#include "tornivo/gui/TnPaginaS3.h"
#include "tornivo/gui/Vinculo.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace tn::tornivo {

TnfrmBackup::TnfrmBackup(const QStringList& argumentos, TnDependencias dependencias,
                         QWidget* parent)
    : QWidget(parent), FArgumentos(argumentos), FDialogos(std::move(dependencias.dialogos)) {
    if (!FDialogos) {
        FDialogos = std::make_shared<TnDialogosQt>();
    }
    setObjectName(QStringLiteral("nfrmBackup"));
    setWindowTitle(QStringLiteral("Mirvane - Backup"));
    FHost = std::make_unique<TnHostJanela>(*this);
    FExecucao = std::make_unique<TnExecucao>(*FHost, std::move(dependencias.etapas));
    MontarJanela();
    MontarMenu();
    LigarEventos();
    FormCreate(dependencias.registrarTipo);
}

TnfrmBackup::~TnfrmBackup() {
    // A window closed before the end of its run was reported gets no
    // ExecucaoFinalizada: the finished thread is its own to delete.
    if (FThread != nullptr) {
        FThread->wait();
        delete FThread;
    }
}

void TnfrmBackup::MontarJanela() {
    const TnPartesJanela partes = MontarJanelaBackup(*this);
    FLayoutBases = partes.LayoutBases;
    FLabelBases = partes.LabelBases;
    FSplitter = partes.Bandas;
}

void TnfrmBackup::LigarEventos() {
    connect(ButtonAdd, &QPushButton::clicked, this, &TnfrmBackup::ButtonAddClick);
    connect(ButtonDel, &QPushButton::clicked, this, &TnfrmBackup::ButtonDelClick);
    connect(ButtonProcurarDestino, &QPushButton::clicked, this,
            &TnfrmBackup::ButtonProcurarDestinoClick);
    connect(ButtonIniciarTornivo, &QPushButton::clicked, this,
            &TnfrmBackup::ButtonIniciarTornivoClick);
    connect(ButtonCancelarTornivo, &QPushButton::clicked, this,
            &TnfrmBackup::ButtonCancelarTornivoClick);
    connect(ButtonAgendar, &QPushButton::clicked, this, &TnfrmBackup::ButtonAgendarClick);
    connect(ButtonHistorico, &QPushButton::clicked, this, &TnfrmBackup::ButtonHistoricoClick);

    for (QPlainTextEdit* m : {MemoLinhaComando, MemoBackup, MemoExclusao, EditDestino}) {
        connect(m, &QPlainTextEdit::textChanged, this, &TnfrmBackup::MemoFirebirdChange);
    }
    for (QLineEdit* e :
         {EditMascara, EditSenhaZip, EditHost, EditDiretorio, EditUsuario, EditSenhaServidor,
          EditEmailHost, EditEmails, EditEmailUsuario, EditEmailSenha, EditDivdirAnexo,
          EditAvisarFalhas, EditManterUltimos, EditManterDias}) {
        connect(e, &QLineEdit::textChanged, this, &TnfrmBackup::MemoFirebirdChange);
    }
    // Ticking "Restore ao Finalizar" or a TLS box is an edit of the job like
    // any other: closing offers to save it.
    for (QCheckBox* c :
         {CheckBoxDelLocal, CheckBoxHibernar, CheckBoxUsar7Zip, CheckBoxRestore,
          CheckBoxTestarRestauracao, CheckBoxFtpTls, CheckBoxEmailTls, CheckBoxAvisarEmail,
          CheckBoxAvisarDiario, CheckBoxAvisarDesktop, CheckBoxAvisarBase}) {
        connect(c, &QCheckBox::toggled, this, &TnfrmBackup::MemoFirebirdChange);
    }
    connect(PaginaS3, &TnPaginaS3::Alterado, this, &TnfrmBackup::MemoFirebirdChange);
    for (QCheckBox* c : {CheckBoxCopiarServidor, CheckBoxModoPassivo, CheckBoxEnviarEmail}) {
        connect(c, &QCheckBox::toggled, this, &TnfrmBackup::CheckBoxCopiarServidorClick);
    }
}

void TnfrmBackup::FormCreate(const std::function<void()>& registrarTipo) {
    new TnAjudaF1(this, QStringLiteral("Tornivo.htm"),
                  [this](const QString& texto) { MostrarErro(texto); });
    if (registrarTipo) {
        // Without rights to register the file type the program works just
        // the same; nobody is to be bothered with it.
        try {
            registrarTipo();
        } catch (const std::exception& e) {
            qCWarning(LogGui) << "o tipo de arquivo .tnv não foi registrado:" << e.what();
        } catch (...) {
            qCWarning(LogGui) << "o tipo de arquivo .tnv não foi registrado";
        }
    }
    resize(777, 639);
    if (const QScreen* tela = QGuiApplication::primaryScreen()) {
        const QRect area = tela->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void TnfrmBackup::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!FAtivado) {
        // The bands get their heights once the window has its own; the
        // sources take whatever is left.
        const int total = FSplitter->height();
        const int fixas = 73 + 72 + 98 + 83;
        FSplitter->setSizes({73, 72, std::max(60, total - fixas), 98, 83});
        // After the window is on screen, as the user expects of a program
        // whose unattended run shows its window while it works.
        QTimer::singleShot(0, this, &TnfrmBackup::FormActivate);
    }
}

void TnfrmBackup::FormActivate() {
    if (FAtivado) {
        return;
    }
    FAtivado = true;
    FAutomatico = false;
    const QString programa =
        PastaPrograma() + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const TnInicio inicio = InterpretarArgumentos(FArgumentos, programa);
    FArquivo = inicio.NomeArquivo;
    AtualizarTitulo();

    bool convertido = false;
    bool lido = true;
    try {
        convertido = CarregarConfiguracao(FArquivo);
    } catch (const TnErro& e) {
        lido = false;
        if (FBases.isEmpty()) {
            AdicionarBase();
        }
        MostrarErro(e.Mensagem());
    }
    // What the load itself changed is not an edit of the user's.
    FAlterado = convertido;
    // Before any run: a database a killed run left in the middle of a swap,
    // or shut to its users, is whole and open again, and the user is told.
    const QStringList trocas = RecuperarTrocasAoIniciar(Trabalho().Bases);
    if (!trocas.isEmpty()) {
        const QString texto = trocas.join(QStringLiteral("\r\n\r\n"));
        qCInfo(LogGui).noquote() << texto;
        if (!inicio.Automatico) {
            Dialogos().Mensagem(this, QString(), texto);
        }
    }
    ButtonIniciarTornivo->setFocus();

    if (!inicio.Automatico) {
        return;
    }
    FAutomatico = true;
    if (!lido) {
        // Running the built-in defaults in place of a job that could not be
        // read would make a backup nobody asked for and look like success.
        return;
    }
    CheckBoxRestore->setChecked(inicio.Restore);
    QCoreApplication::processEvents();
    raise();
    activateWindow();
    QCoreApplication::processEvents();
    FFecharAoTerminar = true;
    ButtonIniciarTornivo->click();
}

TnTrabalho TnfrmBackup::Trabalho() const {
    TnTrabalho t;
    LerControles(const_cast<TnfrmBackup*>(this), t, TnTrabalho::Campos());
    for (const TfraFbBase* base : FBases) {
        t.Bases.append(base->Dados());
    }
    return t;
}

void TnfrmBackup::AplicarCampos(const TnTrabalho& trabalho) {
    AplicarControles(this, trabalho, TnTrabalho::Campos());
}

TfraFbBase* TnfrmBackup::AdicionarBase() {
    auto* base = new TfraFbBase(ScrollBoxFb->widget());
    FLayoutBases->insertWidget(static_cast<int>(FBases.size()), base);
    FBases.append(base);
    connect(base, &TfraFbBase::Alterado, this, &TnfrmBackup::MemoFirebirdChange);
    AtualizarAtalhoBases();
    return base;
}

void TnfrmBackup::RemoverBase(TfraFbBase* base) {
    FBases.removeOne(base);
    delete base;
    AtualizarAtalhoBases();
}

void TnfrmBackup::AtualizarAtalhoBases() {
    // The label's accelerator takes the user to the first row, or to the
    // empty row box: a label without a companion shows its "&" as text.
    FLabelBases->setBuddy(FBases.isEmpty() ? static_cast<QWidget*>(ScrollBoxFb)
                                           : FBases.constFirst()->EditServidor);
}

QString TnfrmBackup::BasesComoTexto() const {
    QString texto;
    for (const TfraFbBase* base : FBases) {
        texto += base->AsText(false) + QStringLiteral("\r\n");
    }
    return texto;
}

void TnfrmBackup::ButtonAddClick() {
    AdicionarBase();
    FAlterado = true;
}

void TnfrmBackup::ButtonDelClick() {
    // The delete button never takes the focus, so the focus is still in the
    // row the user last clicked into.
    QWidget* foco = focusWidget();
    if (foco == nullptr) {
        return;
    }
    auto* base = qobject_cast<TfraFbBase*>(foco->parentWidget());
    if (base != nullptr && FBases.contains(base)) {
        RemoverBase(base);
        FAlterado = true;
    }
}

void TnfrmBackup::MemoFirebirdChange() {
    FAlterado = true;
}

void TnfrmBackup::CheckBoxCopiarServidorClick() {
    FAlterado = true;
    AplicarHabilitacaoFtp();
}

void TnfrmBackup::AplicarHabilitacaoFtp() {
    const bool ligado = CheckBoxCopiarServidor->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{EditHost, EditDiretorio, EditUsuario, EditSenhaServidor}) {
        w->setEnabled(ligado);
    }
}

void TnfrmBackup::ButtonProcurarDestinoClick() {
    const QString pasta =
        Dialogos().EscolherPasta(this, QStringLiteral("Selecione o Diretório/Pasta:"));
    if (pasta.isEmpty()) {
        return;
    }
    // Only the first line is replaced; editing through a cursor keeps the
    // user's undo history.
    QTextCursor cursor(EditDestino->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(pasta);
}

void TnfrmBackup::ButtonIniciarTornivoClick() {
    // Pressing the start button again during a run does nothing.
    if (FExecutando) {
        return;
    }
    FExecutando = true;
    FExecucaoFalhou = false;
    FErroExecucao.clear();
    FTrabalhoExecucao = Trabalho();
    const TnTrabalho trabalho = FTrabalhoExecucao;
    const bool automatico = FAutomatico;
    const QString arquivo = FArquivo;
    // Shown for every run, not only the first: the run hides it when its
    // work is done.
    ProgressBarTornivo->setRange(0, 100);
    ProgressBarTornivo->setValue(0);
    ProgressBarTornivo->show();
    FHost->InicioExecucao();
    FThread = QThread::create([this, trabalho, automatico, arquivo] {
        try {
            // Ended without a message: like an error, nothing more is shown
            // and an unattended start keeps the window open.
            if (FExecucao->Executar(trabalho, automatico, arquivo) ==
                TnResultadoExecucao::Interrompida) {
                FExecucaoFalhou = true;
            }
        } catch (const TnErro& e) {
            FExecucaoFalhou = true;
            FErroExecucao = e.Mensagem();
        } catch (const std::exception& e) {
            FExecucaoFalhou = true;
            FErroExecucao = QString::fromLocal8Bit(e.what());
        }
    });
    connect(FThread, &QThread::finished, this, &TnfrmBackup::ExecucaoFinalizada);
    FThread->start();
}

void TnfrmBackup::CampoDaExecucao(const QString& campo, const QString& valor) {
    QWidget* w = findChild<QWidget*>(campo);
    if (w == nullptr) {
        return;
    }
    if (FExecutando) {
        for (const auto& c : TnTrabalho::Campos()) {
            if (campo != QLatin1String(c.Nome) || c.Texto == nullptr) {
                continue;
            }
            if (TextoDoControle(w) != FTrabalhoExecucao.*c.Texto) {
                return;
            }
            FTrabalhoExecucao.*c.Texto = valor;
        }
    }
    DefinirTextoDoControle(w, valor);
}

void TnfrmBackup::ExecucaoFinalizada() {
    FThread->wait();
    delete FThread;
    FThread = nullptr;
    FExecutando = false;
    if (FExecucaoFalhou) {
        // The unattended start leaves the window open with the error, for
        // the person who finds it.
        FFecharAoTerminar = false;
        // A step that ended the run without a message leaves nothing to show.
        if (!FErroExecucao.isEmpty()) {
            MostrarErro(FErroExecucao);
        }
    }
    // The run's summary stays on the status line; the warning of a late
    // schedule goes once the run succeeded.
    if (!FExecucaoFalhou) {
        const QString status = Label7->text();
        MostrarHistorico();
        Label7->setText(status);
    }
    emit ExecucaoTerminada();
    if (FFecharAoTerminar) {
        FFecharAoTerminar = false;
        close();
    }
}

void TnfrmBackup::ButtonCancelarTornivoClick() {
    if (!FExecucao->PodeCancelar()) {
        return;
    }
    if (Dialogos().Confirmar(this, QString(), QStringLiteral("Cancelar Tornivo?"))) {
        FExecucao->Cancelar();
    }
}

void TnfrmBackup::closeEvent(QCloseEvent* event) {
    if (FExecutando) {
        // The run still reports to this window; it must outlive the run.
        event->ignore();
        Dialogos().Mensagem(this, QString(),
                            QStringLiteral("Aguarde o fim do backup em andamento."));
        return;
    }
    if (FAlterado) {
        try {
            PerguntarGravacao();
        } catch (const TnErro& e) {
            // The job is not saved: keep the window, and the edits, open.
            event->ignore();
            MostrarErro(e.Mensagem());
            return;
        }
    }
    event->accept();
}

bool TnfrmBackup::CarregarConfiguracao(const QString& arquivo) {
    TnTrabalho trabalho = Trabalho();
    trabalho.Bases.clear();
    const TnCargaConfiguracao carga = tn::tornivo::CarregarConfiguracao(arquivo, trabalho);
    AplicarCampos(trabalho);
    for (const TnDadosBase& dados : trabalho.Bases) {
        TfraFbBase* base = AdicionarBase();
        base->DefinirDados(dados);
        // A stored password does not stay readable in its edit; the default
        // row of a new job shows its text until the first save.
        if (carga.TemJanela) {
            base->OcultarSenha();
        }
    }
    AtualizarAtalhoBases(); // also for a job of no rows
    // The FTP fields follow their check box from the start, not only after
    // the first click on it.
    AplicarHabilitacaoFtp();
    MostrarHistorico();
    return carga.Convertido;
}

void TnfrmBackup::GravarConfiguracao(const QString& arquivo) {
    for (TfraFbBase* base : FBases) {
        base->setObjectName(QString());
    }
    for (qsizetype i = 0; i < FBases.size(); ++i) {
        FBases.at(i)->setObjectName(QStringLiteral("fb_") + QString::number(i));
        FBases.at(i)->MostrarSenha();
    }
    const TnTrabalho trabalho = Trabalho();
    try {
        // A user's first job goes into a settings folder that may not exist
        // yet; it is made private, as the passwords in the file are.
        const QString pasta = QFileInfo(arquivo).absolutePath();
        QString erroPasta;
        if (!QFileInfo(pasta).isDir() && !CriarPastaPrivada(pasta, &erroPasta)) {
            throw TnErro(erroPasta);
        }
        tn::tornivo::GravarConfiguracao(arquivo, trabalho);
    } catch (...) {
        for (TfraFbBase* base : FBases) {
            base->OcultarSenha();
        }
        throw;
    }
    for (TfraFbBase* base : FBases) {
        base->OcultarSenha();
    }
    FAlterado = false;
    LembrarRecente(arquivo);
    AtualizarRecentes();
}

void TnfrmBackup::PerguntarGravacao() {
    if (FAutomatico) {
        return;
    }
    if (!Dialogos().Confirmar(this, QString(),
                              QStringLiteral("Gravar Origem/Destino?\n") + FArquivo)) {
        return;
    }
    if (FArquivo.isEmpty()) {
        MenuSalvarComo();
        return;
    }
    if (Dialogos().Confirmar(this, QString(),
                             QStringLiteral("Sobrescrever arquivo?\n") + FArquivo)) {
        GravarConfiguracao(FArquivo);
        return;
    }
    const QString escolhido = Dialogos().EscolherArquivoGravar(this, FArquivo);
    if (escolhido.isEmpty()) {
        return;
    }
    FArquivo = escolhido;
    GravarConfiguracao(FArquivo);
    AtualizarTitulo();
}

void TnfrmBackup::MostrarErro(const QString& texto) {
    Dialogos().MostrarErro(this, texto);
}

} // namespace tn::tornivo
