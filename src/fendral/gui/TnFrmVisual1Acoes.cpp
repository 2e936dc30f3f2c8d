// The wizard's moves between pages and the work each page and button starts.
#include "fendral/core/operacao/NomesArquivos.h"
#include "fendral/core/operacao/TnConferenciaVersoes.h"
#include "fendral/core/operacao/TnReconstrucao.h"
#include "fendral/core/operacao/TnReparo.h"
#include "fendral/gui/TnFrmVisual1.h"
#include "fendral/gui/TnHostJanela.h"
#include "shared/programa/TnErro.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>

namespace tn::fendral {

TnFrmVisual1::~TnFrmVisual1() {
    if (FThread != nullptr) {
        // The engine waits on this window for every memo line and box; it
        // must finish before the window goes.
        while (!FThread->wait(20)) {
            // A wait without limit would deadlock: the engine's thread stops at each host call
            // until this thread has run it, so events are processed between waits of 20 ms.
            QCoreApplication::processEvents();
        }
    }
}

void TnFrmVisual1::closeEvent(QCloseEvent* evento) {
    if (Ocupado()) {
        Caixas().Mensagem(this, QString(),
                          QStringLiteral("Aguarde o fim da operação em andamento."));
        evento->ignore();
        return;
    }
    QWidget::closeEvent(evento);
}

void TnFrmVisual1::PedirEncerramento() {
    if (!Ocupado()) {
        close();
        return;
    }
    if (!FEncerrarAoTerminar) {
        // Set once, so that repeated requests add no second memo line; Terminou reads it and
        // closes the window.
        FEncerrarAoTerminar = true;
        AdicionarAoMemo(QStringLiteral("Pedido de encerramento recebido: o Fendral fecha ao fim "
                                       "da operação em andamento."));
    }
}

void TnFrmVisual1::AtualizarTitulo() {
    setWindowTitle(QStringLiteral("Recuperar [") +
                   nPageControl1->tabText(nPageControl1->currentIndex()) + QLatin1Char(']'));
}

void TnFrmVisual1::AdicionarAoMemo(const QString& linha) {
    QString t = linha;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    MemoResultado->appendPlainText(t);
}

void TnFrmVisual1::DefinirTextoMemo(const QString& texto) {
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    MemoResultado->setPlainText(t);
}

void TnFrmVisual1::DefinirResposta(TnResposta resposta) {
    if (resposta == TnResposta::Nenhuma) {
        // An exclusive group never unchecks its last button by itself.
        FGrupoTemErro->setExclusive(false);
        FRadioSim->setChecked(false);
        FRadioNao->setChecked(false);
        FGrupoTemErro->setExclusive(true);
        return;
    }
    (resposta == TnResposta::Sim ? FRadioSim : FRadioNao)->setChecked(true);
}

TnResposta TnFrmVisual1::Resposta() const {
    if (FRadioSim->isChecked()) {
        return TnResposta::Sim;
    }
    return FRadioNao->isChecked() ? TnResposta::Nao : TnResposta::Nenhuma;
}

QString TnFrmVisual1::ParametroPageSize() const {
    // The qualified name is needed because the member hides the free function of the same name.
    // Index 0 (keep the size) and -1 (no choice) give an empty text; index 2 gives "8192".
    return tn::fendral::ParametroPageSize(
        cBoxPageSize->currentIndex() <= 0 ? QString() : cBoxPageSize->currentText());
}

TnEntradas TnFrmVisual1::Entradas() const {
    TnEntradas e;
    e.banco = nEditGDB->text();
    e.gfix = nEditgfix->text();
    e.gbak = nEditgbak->text();
    e.usuario = EditUsuario->text();
    e.senha = EditSenha->text();
    e.pageSize = cBoxPageSize->currentIndex() <= 0 ? QString() : cBoxPageSize->currentText();
    return e;
}

bool TnFrmVisual1::ConferirVersoes() {
    try {
        // Runs on the window's thread, before the work of the next page starts. A TnErro is shown
        // and counts as a refusal, so the page is not left.
        return TnConferenciaVersoes(*FHost, nEditgfix->text(), nEditgbak->text()).Conferir();
    } catch (const TnErro& e) {
        Caixas().MostrarErro(this, e.Mensagem());
        return false;
    }
}

bool TnFrmVisual1::nPageControl1Changing() {
    switch (nPageControl1->currentIndex()) {
    case 0:
        for (QLineEdit* campo : {nEditGDB, nEditgfix, nEditgbak}) {
            if (!QFileInfo(campo->text()).isFile()) {
                Caixas().Mensagem(this, QString(),
                                  QStringLiteral("Arquivo ") + campo->text() +
                                      QStringLiteral(" não existe."));
                campo->setFocus();
                return false;
            }
        }
        // Comes last, once both tool paths are known to name files.
        return ConferirVersoes();
    case 1:
        if (Resposta() == TnResposta::Nenhuma) {
            // Without an answer the move is refused silently, going back as well as forward.
            return false;
        }
        // Cleared on leaving, so a later visit does not start with an old answer.
        DefinirResposta(TnResposta::Nenhuma);
        return true;
    default:
        return true;
    }
}

void TnFrmVisual1::MoverPedindoLicenca(int pagina) {
    // The order matters: nPageControl1Changing judges the page still active, while
    // nPageControl1Change reads the index of the new one.
    if (!nPageControl1Changing()) {
        return;
    }
    nPageControl1->setCurrentIndex(pagina);
    nPageControl1Change();
}

void TnFrmVisual1::nPageControl1Change() {
    const int pagina = nPageControl1->currentIndex();
    if (pagina == 0) {
        return;
    }
    Iniciar(
        [this, pagina](TnHost& host, const TnEntradas& e) {
            // FEstado and the dependencies belong to the window and are used here from the work
            // thread; the destructor waits for that thread before they go.
            TnReparo reparo(host, *FDep.executor, e, FEstado, FDep.conexoes.get());
            if (pagina == 1) {
                reparo.Validar();
            } else {
                reparo.Reparar();
            }
        },
        true);
}

void TnFrmVisual1::nButtonProximoClick() {
    if (Ocupado()) {
        return;
    }
    const int atual = nPageControl1->currentIndex();
    if (atual == 1) {
        // Read before the move because leaving page 1 clears it. Sim leads to page 2 and the
        // repair; Nao returns to page 0 with no work; without an answer nothing moves.
        const TnResposta r = Resposta();
        if (r == TnResposta::Sim) {
            MoverPedindoLicenca(2);
        } else if (r == TnResposta::Nao) {
            nPageControl1->setCurrentIndex(0);
        }
        DefinirResposta(TnResposta::Nenhuma);
    } else {
        // With three pages, 0 goes to 1, and 2 wraps to (2 + 1) % 3 = 0, where nPageControl1Change
        // has no work to start.
        MoverPedindoLicenca((atual + 1) % nPageControl1->count());
    }
    nPageControl1->currentWidget()->repaint();
    AtualizarTitulo();
}

void TnFrmVisual1::nButtonAnteriorClick() {
    if (Ocupado()) {
        return;
    }
    const int atual = nPageControl1->currentIndex();
    if (atual == 2) {
        // Only shows the page: running nPageControl1Change here would start the validation again.
        nPageControl1->setCurrentIndex(1);
    } else if (atual == 1) {
        MoverPedindoLicenca(0);
    }
    nPageControl1->currentWidget()->repaint();
    AtualizarTitulo();
}

void TnFrmVisual1::ButtonRepetirClick() {
    if (!Ocupado()) {
        // The button sits on page 1, so this validates again, with the fields as they are now.
        nPageControl1Change();
    }
}

void TnFrmVisual1::ButtonArrumarClick() {
    if (Ocupado()) {
        return;
    }
    // Checked here although nEditGDBChange disables the button for a backup, because
    // ButtonReconstruirClick enables it whatever the field holds.
    if (EhBackup(nEditGDB->text())) {
        Caixas().MostrarErro(
            this, QStringLiteral("Este recurso só funciona para base de dados, não bakcups"));
        return;
    }
    // Goes to the repair without passing through page 1, so the state and the answer Sim are set
    // here; index 2 makes nPageControl1Change choose Reparar.
    FEstado.FGDBcp = nEditGDB->text();
    DefinirResposta(TnResposta::Sim);
    nPageControl1->setCurrentIndex(2);
    nPageControl1Change();
}

void TnFrmVisual1::ButtonReconstruirClick() {
    // sender() is null in a direct call, which then does nothing: the slot must be reached through
    // a button's signal.
    auto* botao = qobject_cast<QPushButton*>(sender());
    if (botao == nullptr || Ocupado()) {
        return;
    }
    // Enabled before Iniciar, which records the states to restore; otherwise buttons disabled for
    // a backup would come back disabled.
    ButtonArrumar->setEnabled(true);
    nButtonProximo->setEnabled(true);
    nPageControl1->setCurrentIndex(2);
    const TnBotaoReconstrucao qual = botao == ButtonCopiaSegura ? TnBotaoReconstrucao::CopiaSegura
                                     : botao == ButtonReconstruir
                                         ? TnBotaoReconstrucao::Reconstruir
                                         : TnBotaoReconstrucao::BackupRestore;
    // Copied here so that the work thread does not touch the widget.
    const QString legenda = botao->text();
    Iniciar(
        [this, qual, legenda](TnHost& host, const TnEntradas& e) {
            TnReconstrucao(host, *FDep.executor, e, FEstado, *FDep.conexoes)
                .Executar(qual, legenda);
        },
        false);
}

void TnFrmVisual1::ButtonFirebirdConfClick() {
    if (Ocupado()) {
        return;
    }
    try {
        FDep.abrirFirebirdConf(this);
    } catch (const TnErro& e) {
        Caixas().MostrarErro(this, e.Mensagem());
    }
}

void TnFrmVisual1::ButtonCopiarUDFsClick() {
    if (Ocupado()) {
        return;
    }
    try {
        FDep.copiarUDFs();
    } catch (const TnErro& e) {
        Caixas().MostrarErro(this, e.Mensagem());
    }
}

void TnFrmVisual1::Iniciar(std::function<void(TnHost&, const TnEntradas&)> trabalho,
                           bool cursorOcupado) {
    // Read on the window's thread and copied into the lambda, so the work keeps the values it
    // started with.
    const TnEntradas entradas = Entradas();
    FTravados.clear();
    for (QWidget* w : std::initializer_list<QWidget*>{
             ButtonReconstruir, ButtonArrumar, ButtonCopiaSegura, nSpeedButtonBancoDeDados,
             nSpeedButtonGfix, nSpeedButtonGbak, RadioGroupTemErro, ButtonRepetir,
             ButtonBackupRestore, ButtonFirebirdConf, ButtonCopiarUDFs, nButtonAnterior,
             nButtonProximo}) {
        // The present state is recorded because a button already disabled for a backup must still
        // be disabled afterwards.
        FTravados.append({w, w->isEnabled()});
        w->setEnabled(false);
    }
    FCursorOcupado = cursorOcupado;
    if (cursorOcupado) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    TnHost& host = *FHost;
    // From here until Terminou clears it, FThread is non-null and Ocupado() is true. Errors are
    // caught inside the lambda because an exception leaving the thread's function would end the
    // program.
    FThread = QThread::create([&host, entradas, trabalho = std::move(trabalho)] {
        try {
            trabalho(host, entradas);
        } catch (const TnErro& e) {
            host.MostrarErro(e.Mensagem());
        } catch (const std::exception& e) {
            host.MostrarErro(QString::fromLocal8Bit(e.what()));
        }
    });
    // The window is the receiver, so Terminou runs on its thread, where widgets may be touched.
    connect(FThread, &QThread::finished, this, &TnFrmVisual1::Terminou);
    FThread->start();
}

void TnFrmVisual1::Terminou() {
    if (FCursorOcupado) {
        QApplication::restoreOverrideCursor();
        FCursorOcupado = false;
    }
    for (const auto& [w, habilitado] : FTravados) {
        w->setEnabled(habilitado);
    }
    FTravados.clear();
    FThread->deleteLater();
    // Cleared before the signal and close(): closeEvent refuses while Ocupado(), and so would a
    // button slot called by a listener.
    FThread = nullptr;
    emit TrabalhoTerminado();
    if (FEncerrarAoTerminar) {
        close();
    }
}

} // namespace tn::fendral
