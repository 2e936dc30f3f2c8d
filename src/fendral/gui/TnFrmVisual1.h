#pragma once
// The recovery wizard: page "Arquivos" (database or backup, tools, login,
// page size), page "Verificar" (gfix validation and the answer "Tem erro??")
// and page "Recuperar" (the memo where the long operations report).
//
// Pages change only through the program. A move made by "&próximo >>", or
// back from "Verificar", asks the page being left for leave and then runs
// the new page's work; the other moves just show a page. The work runs on
// a thread of its own while the window keeps painting; meanwhile every
// button that would start or move something is disabled.

#include "fendral/core/operacao/TnEntradas.h"
#include "fendral/core/operacao/TnHost.h"
#include "fendral/gui/TnDependencias.h"

#include <QWidget>

#include <functional>
#include <memory>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QThread;
class QToolButton;

namespace tn::fendral {

class TnHostJanela;

class TnFrmVisual1 : public QWidget {
    Q_OBJECT

public:
    // argumento: the program's first command-line argument (may be empty).
    TnFrmVisual1(const QString& argumento, TnDependencias dependencias, QWidget* pai = nullptr);
    ~TnFrmVisual1() override;

    // True while a validation, repair or rebuild runs.
    bool Ocupado() const { return FThread != nullptr; }
    const TnEstado& Estado() const { return FEstado; }

    // The host's side; called on the window's thread.
    void AdicionarAoMemo(const QString& linha);
    void DefinirTextoMemo(const QString& texto);
    void DefinirResposta(TnResposta resposta);
    TnResposta Resposta() const;
    TnCaixas& Caixas() { return *FDep.caixas; }

    // ParametroPageSize: the page-size switch text, or empty.
    QString ParametroPageSize() const;

    // A SIGTERM or Ctrl+C: the window closes now, or when the operation
    // under way has ended (a tool's run or a file's move is never cut short).
    void PedirEncerramento();

signals:
    // The work started by a page move or a button has ended.
    void TrabalhoTerminado();

public slots:
    void nEditGDBChange();
    void nSpeedButtonBancoDeDadosClick();
    void nSpeedButtonGfixClick();
    void nSpeedButtonGbakClick();
    void nButtonProximoClick();
    void nButtonAnteriorClick();
    void ButtonRepetirClick();
    void ButtonArrumarClick();
    void ButtonReconstruirClick();
    void ButtonFirebirdConfClick();
    void ButtonCopiarUDFsClick();

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    void CriarControles();
    QWidget* CriarPaginaArquivos();
    QWidget* CriarPaginaVerificar();
    QWidget* CriarPaginaRecuperar();
    void FormCreate(const QString& argumento);
    void RecuperarTrocas();
    void LocalizarArquivo(QLineEdit* campo, const QString& pastaBin);
    void EscolherArquivo(QLineEdit* campo, const QString& filtro);

    // nPageControl1Changing: whether the active page may be left.
    bool nPageControl1Changing();
    // nPageControl1Change: the work of the page that has just become active.
    void nPageControl1Change();
    void MoverPedindoLicenca(int pagina);
    void AtualizarTitulo();

    TnEntradas Entradas() const;
    bool ConferirVersoes();
    // Runs trabalho on the work thread; raised errors go to the error box.
    void Iniciar(std::function<void(TnHost&, const TnEntradas&)> trabalho, bool cursorOcupado);
    void Terminou();

    TnDependencias FDep;
    std::unique_ptr<TnHostJanela> FHost;
    TnEstado FEstado;
    QThread* FThread = nullptr;
    bool FCursorOcupado = false;
    bool FEncerrarAoTerminar = false;
    QList<QPair<QWidget*, bool>> FTravados;

    QTabWidget* nPageControl1 = nullptr;
    QLineEdit* nEditGDB = nullptr;
    QToolButton* nSpeedButtonBancoDeDados = nullptr;
    QLineEdit* nEditgfix = nullptr;
    QToolButton* nSpeedButtonGfix = nullptr;
    QLineEdit* nEditgbak = nullptr;
    QToolButton* nSpeedButtonGbak = nullptr;
    QLineEdit* EditUsuario = nullptr;
    QLineEdit* EditSenha = nullptr;
    QComboBox* cBoxPageSize = nullptr;
    QPushButton* ButtonReconstruir = nullptr;
    QPushButton* ButtonArrumar = nullptr;
    QPushButton* ButtonCopiaSegura = nullptr;
    QGroupBox* RadioGroupTemErro = nullptr;
    QButtonGroup* FGrupoTemErro = nullptr;
    QRadioButton* FRadioSim = nullptr;
    QRadioButton* FRadioNao = nullptr;
    QPushButton* ButtonRepetir = nullptr;
    QPushButton* ButtonBackupRestore = nullptr;
    QPlainTextEdit* MemoResultado = nullptr;
    QPushButton* ButtonFirebirdConf = nullptr;
    QPushButton* ButtonCopiarUDFs = nullptr;
    QPushButton* nButtonAnterior = nullptr;
    QPushButton* nButtonProximo = nullptr;
};

} // namespace tn::fendral
