// The reactions of the tuning window: what each field does when it changes.
#include "fendral/core/conf/TnConfAtual.h"
#include "fendral/gui/TnfrmFirebirdConf.h"
#include "shared/firebird/InstalacaoFirebird.h"
#include "shared/platform/InfoMaquina.h"
#include "shared/programa/TnErro.h"
#include "shared/tempo/TnRelogio.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <mutex>

namespace tn::fendral {

namespace {

// Compared with the text chosen in ComboBoxPageSize, so it must match that item letter for letter.
// While it is selected, ConsultarBase asks again even when the connection has not changed.
const QString NaoSei = QStringLiteral("Não sei");

// A list of a thousand processors is already more than any mask can name;
// a mistyped count must not build millions of items.
constexpr qint64 MaximoCPUs = 1024;

} // namespace

// The worker's way back: cleared when the window goes, so a query that
// answers after the window closed finds nobody to tell.
struct TnfrmFirebirdConf::Canal {
    // Held by the worker from reading janela until its answer is posted, and by the destructor
    // while clearing it, so the window cannot go away between the worker's check and its use.
    std::mutex trava;
    TnfrmFirebirdConf* janela = nullptr;
};

TnfrmFirebirdConf::~TnfrmFirebirdConf() {
    // FCanal is still null if LigarReacoes never ran. The worker's lambda shares ownership of the
    // channel, so the mutex outlives the window for as long as a query is running.
    if (FCanal) {
        std::lock_guard<std::mutex> l(FCanal->trava);
        FCanal->janela = nullptr;
    }
}

// Connects to the controls and to FPausaArquivo directly, so they must all exist before this is
// called. The channel is created here too, and ConsultarBase hands it to each worker.
void TnfrmFirebirdConf::LigarReacoes() {
    FCanal = std::make_shared<Canal>();
    FCanal->janela = this;
    connect(nCheckBoxEhServidor, &QCheckBox::toggled, this, &TnfrmFirebirdConf::ReacaoServidor);
    connect(nCheckBoxdedicado, &QCheckBox::toggled, this, &TnfrmFirebirdConf::ReacaoServidor);
    connect(nEditMemoria, &QLineEdit::textChanged, this, &TnfrmFirebirdConf::ReacaoMemoria);
    connect(nEditPerc, &QLineEdit::textChanged, this, &TnfrmFirebirdConf::ReacaoMemoria);
    connect(nEditQuantCPU, &QLineEdit::textChanged, this, &TnfrmFirebirdConf::ReacaoQuantCPU);
    connect(nCheckListBoxCPU, &QListWidget::itemChanged, this, &TnfrmFirebirdConf::CalcularValores);
    connect(nEditDirFB, &QLineEdit::textChanged, this, &TnfrmFirebirdConf::CalcularValores);
    connect(nEditArqFbConf, &QLineEdit::textChanged, this, &TnfrmFirebirdConf::ReacaoArqFbConf);
    const auto consultar = [this] {
        ConsultarBase();
        CalcularValores();
    };
    // editingFinished comes from Enter or from leaving the field, not from setText, so
    // LerConfAtual and DetectarMaquina can fill the server and port without starting a query.
    for (QLineEdit* e : {nEditServidor, nEditPorta, nEditUsuario, nEditSenha}) {
        connect(e, &QLineEdit::editingFinished, this, consultar);
    }
    // Each change restarts the count, so the query goes out only once the typing has stopped for
    // the timer's interval.
    connect(nEditArquivo, &QLineEdit::textChanged, FPausaArquivo, qOverload<>(&QTimer::start));
    connect(FPausaArquivo, &QTimer::timeout, this, consultar);
    // Leaving the field during the pause asks at once instead of waiting. With the timer idle
    // there is nothing left to ask for this text.
    connect(nEditArquivo, &QLineEdit::editingFinished, this, [this, consultar] {
        if (FPausaArquivo->isActive()) {
            FPausaArquivo->stop();
            consultar();
        }
    });
    connect(nCheckBoxClassic, &QCheckBox::toggled, this, &TnfrmFirebirdConf::ReacaoClassic);
    connect(nEditQuantUsuario, &QLineEdit::textChanged, this, &TnfrmFirebirdConf::CalcularValores);
    connect(ComboBoxPageSize, &QComboBox::currentIndexChanged, this,
            &TnfrmFirebirdConf::ReacaoPageSize);
    connect(ButtonSalvarConfiguracoes, &QPushButton::clicked, this,
            &TnfrmFirebirdConf::ButtonSalvarConfiguracoesClick);
}

// Gathers the fields, computes a proposal and shows it. Saving is switched off first, so both
// early returns leave it off; it comes back only with a complete proposal on screen.
void TnfrmFirebirdConf::CalcularValores() {
    Memo1->clear();
    HabilitarSalvar(false);
    TnEntradaCalculo e;
    e.memoriaMB = nEditMemoria->text();
    e.percentual = nEditPerc->text();
    e.tamanhoPagina = ComboBoxPageSize->currentText();
    e.usuarios = nEditQuantUsuario->text();
    e.classic = nCheckBoxClassic->isChecked();
    for (int i = 0; i < nCheckListBoxCPU->count(); ++i) {
        e.cpusMarcadas.append(nCheckListBoxCPU->item(i)->checkState() == Qt::Checked);
    }
    // The qualified name is needed: inside the class, the plain one finds this method instead of
    // the free function.
    const auto v = tn::fendral::CalcularValores(e);
    if (!v) {
        // No proposal: no processors of one either.
        LabelCPUsMarcadas->clear();
        return;
    }
    FValores = *v;
    FTemValores = true;
    FDefaultDbCachePages = v->DefaultDbCachePages;
    FSortMemBlockSize = v->SortMemBlockSize;
    FSortMemUpperLimit = v->SortMemUpperLimit;
    fLockMemSize = v->LockMemSize;
    FCpuAffinityMask = v->CpuAffinityMask;
    const QString cpus = ListaCPUs(FCpuAffinityMask);
    LabelCPUsMarcadas->setText(cpus.isEmpty() ? QString()
                                              : QStringLiteral("Processadores marcados: ") + cpus);
    // With no processor marked the values are kept in the fields above, but no proposal is shown
    // and saving stays off.
    if (!v->algumaCpu) {
        return;
    }
    Memo1->setPlainText(LinhasProposta(*v).join(QLatin1Char('\n')));
    HabilitarSalvar(true);
}

// With four processors on a shared SuperServer, CPU 1 is left unmarked and 2 to 4 are marked; with
// Classic or a dedicated machine all four are. A single processor is marked in any case, or none
// would remain. Signals are blocked so that the items do not each trigger a computation, which
// leaves it to the caller to run CalcularValores afterwards.
void TnfrmFirebirdConf::MarcarCPUs() {
    const QSignalBlocker bloqueio(nCheckListBoxCPU);
    const int n = nCheckListBoxCPU->count();
    for (int i = 0; i < n; ++i) {
        // A shared SuperServer leaves the first processor to the system.
        const bool marcar =
            nCheckBoxClassic->isChecked() || nCheckBoxdedicado->isChecked() || n == 1 || i > 0;
        nCheckListBoxCPU->item(i)->setCheckState(marcar ? Qt::Checked : Qt::Unchecked);
    }
}

void TnfrmFirebirdConf::ReacaoServidor() {
    if (nCheckBoxEhServidor->isChecked()) {
        // Detection comes before the query because it may change the server and port that
        // ConsultarBase builds the connection from.
        DetectarMaquina();
        ConsultarBase();
    }
    MarcarCPUs();
    CalcularValores();
}

void TnfrmFirebirdConf::ReacaoMemoria() {
    CalcularValores();
    const auto memoria = InteiroDeTexto(nEditMemoria->text());
    const auto perc = InteiroDeTexto(nEditPerc->text());
    qint64 produto = 0;
    // Shows the share of memory in whole megabytes: 8000 MB at 50 gives 400000 / 100 = 4000 MB.
    // Text that is not a number, or a product beyond 64 bits, leaves the label empty.
    if (memoria && perc && !__builtin_mul_overflow(*memoria, *perc, &produto)) {
        nLabelMemFB->setText(QStringLiteral("%1 MB").arg(produto / 100));
    } else {
        nLabelMemFB->clear();
    }
}

void TnfrmFirebirdConf::ReacaoQuantCPU() {
    nCheckListBoxCPU->clear();
    // Unreadable text counts as 0 and gives an empty list, as a negative number does; 5000 is cut
    // to 1024.
    const qint64 n = qMin(InteiroDeTexto(nEditQuantCPU->text()).value_or(0), MaximoCPUs);
    {
        const QSignalBlocker bloqueio(nCheckListBoxCPU);
        for (qint64 i = 1; i <= n; ++i) {
            // Passing the list as parent both adds the item and gives the list its ownership.
            auto* item = new QListWidgetItem(QStringLiteral("CPU %1").arg(i), nCheckListBoxCPU);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }
    MarcarCPUs();
    CalcularValores();
}

void TnfrmFirebirdConf::ReacaoArqFbConf() {
    LerConfAtual();
    CalcularValores();
}

void TnfrmFirebirdConf::ReacaoClassic() {
    MarcarCPUs();
    CalcularValores();
}

void TnfrmFirebirdConf::ReacaoPageSize() {
    // A size picked by hand no longer comes from the database, so the label naming that database
    // is emptied.
    if (ComboBoxPageSize->currentText() != NaoSei) {
        LabelBase->clear();
    } else {
        ConsultarBase();
    }
    CalcularValores();
}

// Each setText or setChecked that really changes a value runs that field's reaction before the
// next line, so the order here matters.
void TnfrmFirebirdConf::DetectarMaquina() {
    nEditMemoria->setText(QString::number(MemoriaFisicaTotal() / 1024 / 1024));
    nEditPerc->setText(nCheckBoxdedicado->isChecked() ? QStringLiteral("80")
                                                      : QStringLiteral("50"));
    QString d = FLocalizarFirebird ? FLocalizarFirebird() : QString();
    if (!d.isEmpty()) {
        d.replace(QLatin1String("//"), QLatin1String("/"));
        nEditServidor->setText(QStringLiteral("LocalHost"));
        nEditDirFB->setText(d);
        // Firebird 3 has one server program: its kind is in the file.
        const QString conf = ArquivoConfDaRaiz(d);
        // Set before the file is read, because LerConfAtual passes the Classic choice to the
        // reader.
        if (const auto classic = ServidorClassic(conf)) {
            nCheckBoxClassic->setChecked(*classic);
        }
        nEditArqFbConf->setText(conf);
        // setText is silent when the path is already the same, so the file is read explicitly to
        // pick up changed contents.
        LerConfAtual();
    } else {
        LabelFireBird->setText(QStringLiteral("Versão: Firebird não encontrado."));
    }
    // Comes last so that, when the count changes, ReacaoQuantCPU marks the new list with the
    // Classic choice already detected.
    nEditQuantCPU->setText(QString::number(QuantidadeProcessadores()));
}

void TnfrmFirebirdConf::LerConfAtual() {
    const TnConfAtual c =
        tn::fendral::LerConfAtual(nEditArqFbConf->text(), nCheckBoxClassic->isChecked());
    HabilitarSalvar(c.existe && c.erro.isEmpty());
    LabelCfgAtual->clear();
    if (!c.existe) {
        return;
    }
    if (!c.erro.isEmpty()) {
        LabelCfgAtual->setText(c.erro);
        return;
    }
    LabelCfgAtual->setText(c.linhas.join(QLatin1Char('\n')));
    // Reached only after a reading without error; otherwise these fields keep what the previous
    // reading gave.
    FAntDefaultDbCachePages = c.DefaultDbCachePages.valor;
    FixDefaultDbCachePages = c.DefaultDbCachePages.indice;
    FAntSortMemBlockSize = c.SortMemBlockSize.valor;
    FixSortMemBlockSize = c.SortMemBlockSize.indice;
    FAntSortMemUpperLimit = c.SortMemUpperLimit.valor;
    FixSortMemUpperLimit = c.SortMemUpperLimit.indice;
    FAntLockMemSize = c.LockMemSize.valor;
    FixLockMemSize = c.LockMemSize.indice;
    FAntRemoteServicePort = c.RemoteServicePort.valor;
    FixRemoteServicePort = c.RemoteServicePort.indice;
    nEditServidor->setText(QStringLiteral("LocalHost"));
    nEditPorta->setText(QString::number(c.RemoteServicePort.valor));
}

// Starts a query on the thread pool and returns at once; the result arrives later in
// RespostaConsulta. The parameters are remembered when asked, not when answered, so repeated
// reactions with the same connection do not start it again.
void TnfrmFirebirdConf::ConsultarBase() {
    const TnParametrosConexao p{
        MontarConexao(nEditServidor->text(), nEditPorta->text(), nEditArquivo->text()),
        nEditUsuario->text(), nEditSenha->text()};
    // Only the password is compared with its case: a password differing in
    // case is another password, and must be tried.
    const bool igual = FConectou && p.conexao.compare(FConexao.conexao, Qt::CaseInsensitive) == 0 &&
                       p.usuario.compare(FConexao.usuario, Qt::CaseInsensitive) == 0 &&
                       p.senha == FConexao.senha;
    if (ComboBoxPageSize->currentText() != NaoSei && igual) {
        return;
    }
    nLabelConectados->clear();
    LabelBase->clear();
    nLabelInfoConexao->clear();
    FConexao = p;
    FConectou = true;
    const quint64 pedido = ++FPedido;
    nLabelInfoConexao->setText(QStringLiteral("Conectando a ") + p.conexao + QStringLiteral("..."));
    // The worker gets copies and never touches the window's fields or controls.
    QThreadPool::globalInstance()->start([canal = FCanal, consultor = FConsultor, p, pedido] {
        TnInfoBase info;
        QString erro;
        bool ok = false;
        try {
            info = consultor(p);
            ok = true;
        } catch (const TnErro& e) {
            erro = e.Mensagem();
        } catch (const std::exception& e) {
            erro = QString::fromLocal8Bit(e.what());
        }
        std::lock_guard<std::mutex> l(canal->trava);
        if (TnfrmFirebirdConf* j = canal->janela) {
            // Queued, so the answer is handled on the window's thread. If the window is destroyed
            // first, Qt discards the pending call.
            QMetaObject::invokeMethod(
                j, [j, pedido, ok, info, erro] { j->RespostaConsulta(pedido, ok, info, erro); },
                Qt::QueuedConnection);
        }
    });
}

void TnfrmFirebirdConf::RespostaConsulta(quint64 pedido, bool ok, const TnInfoBase& info,
                                         const QString& erro) {
    // Answers may arrive out of order: if request 2 answers before request 1, the late 1 must not
    // bring the number back down and make the query look pending again.
    FRespondido = qMax(FRespondido, pedido);
    if (pedido != FPedido) {
        return; // a newer query was asked for; its answer is the one to show
    }
    if (!ok) {
        // One line in the label's place (a server's message runs to several
        // and would cover the fields below it); the whole text on hover.
        nLabelInfoConexao->setText(erro.simplified());
        nLabelInfoConexao->setToolTip(erro);
    } else {
        nLabelInfoConexao->clear();
        nLabelInfoConexao->setToolTip(QString());
        // One connection is discounted: 5 users show as 4, while 1 or 0 show nothing.
        nLabelConectados->setText(info.usuarios >= 2
                                      ? QStringLiteral("Agora tem: %1").arg(info.usuarios - 1)
                                      : QString());
        {
            // Learning the page size is not a choice of the user's.
            const QSignalBlocker bloqueio(ComboBoxPageSize);
            // A size that is not in the list gives index -1, which clears the selection. The
            // blocked signal loses no computation, since CalcularValores runs below.
            ComboBoxPageSize->setCurrentIndex(
                ComboBoxPageSize->findText(QString::number(info.tamanhoPagina)));
        }
        LabelFireBird->setText(QStringLiteral("Versão: ") + info.versao);
        // FConexao belongs to the latest request, and the check above let only that one through.
        LabelBase->setText(FConexao.conexao);
    }
    CalcularValores();
    emit ConsultaConcluida();
}

bool TnfrmFirebirdConf::ConsultaPendente() const {
    return FRespondido < FPedido;
}

bool TnfrmFirebirdConf::AguardarConsulta(int milissegundos) {
    const std::int64_t inicio = TnRelogio::Ms();
    // A running typing pause counts as pending too, since its query has not been asked yet.
    while (ConsultaPendente() || FPausaArquivo->isActive()) {
        if (TnRelogio::Ms() - inicio > milissegundos) {
            return false;
        }
        // Both the timer and the queued answer are delivered here, so this must run on the
        // window's thread.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

void TnfrmFirebirdConf::ButtonSalvarConfiguracoesClick() {
    if (!FTemValores) {
        return;
    }
    try {
        // On failure the error is shown and the displayed configuration stays as it was; on
        // success the file is read again, because an unchanged path triggers no reaction.
        SalvarConfiguracoes(nEditArqFbConf->text(), FValores, TnRelogio::Agora());
    } catch (const TnErro& e) {
        FMostrarErro(e.Mensagem());
        return;
    }
    LerConfAtual();
}

} // namespace tn::fendral
