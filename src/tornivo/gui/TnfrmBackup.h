#pragma once
// The main window of tornivo: the editor of one backup job and the place a
// run is started from. Every control that holds a field of the job carries
// the field's name as its objectName, which is also its key in the settings
// file; the window moves values between its controls and a TnTrabalho, and
// the settings file and the run work on that record.

#include "tornivo/core/execucao/TnExecucao.h"
#include "tornivo/core/trabalho/TnTrabalho.h"
#include "tornivo/gui/TnDependencias.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QThread;
class QVBoxLayout;

namespace tn::tornivo {

class TfraFbBase;
class TnHostJanela;
class TnPaginaS3;

class TnfrmBackup : public QWidget {
    Q_OBJECT
public:
    // argumentos: the command line, program path first; dependencias: the
    // dialogs, the run's outside steps and the file-type registration
    // (TnDependencias::Reais() in the program).
    TnfrmBackup(const QStringList& argumentos, TnDependencias dependencias,
                QWidget* parent = nullptr);
    ~TnfrmBackup() override;

    // Questions and messages go here.
    TnDialogos& Dialogos() const { return *FDialogos; }

    // Start-up: settings file, caption, load, and the unattended run when
    // the command line asks for it. Runs once, when the window is first shown.
    void FormActivate();

    // The job as it stands in the window, real passwords included.
    TnTrabalho Trabalho() const;
    // Puts a record's fields into the controls (not its rows).
    void AplicarCampos(const TnTrabalho& trabalho);

    // Database rows, in the order they were added.
    QList<TfraFbBase*> Bases() const { return FBases; }
    TfraFbBase* AdicionarBase();
    // Every row's connection text without password, each followed by CR LF.
    QString BasesComoTexto() const;

    // Loads the job from arquivo into the window; true when rows of the
    // earlier format were converted. Throws tn::TnErro when the file exists but
    // cannot be read.
    bool CarregarConfiguracao(const QString& arquivo);
    // Saves the job; throws tn::TnErro (the old file untouched) on failure.
    void GravarConfiguracao(const QString& arquivo);
    // The last run's outcome on the status line and the late-schedule
    // warning, from the job's history.
    void MostrarHistorico();
    // Offers to save a changed job (nothing in an unattended run). Throws
    // tn::TnErro when the save fails.
    void PerguntarGravacao();

    const QString& FNomeArquivo() const { return FArquivo; }
    bool FModoAutomatico() const { return FAutomatico; }
    bool FChanged() const { return FAlterado; }
    bool EmExecucao() const { return FExecutando; }
    TnExecucao& Execucao() { return *FExecucao; }

    // A field the run changed (destinations normalised, empty source lines
    // removed, an invalid mask marked). The window shows it and the job
    // counts as edited, unless the user has edited that field since the run
    // started: the run works on what it read then, and the user's newer
    // text is not overwritten.
    void CampoDaExecucao(const QString& campo, const QString& valor);

    // Controls named as the job's fields and as the other parts of the
    // program refer to them.
    QScrollArea* ScrollBoxFb;
    QPushButton* ButtonAdd;
    QPushButton* ButtonDel;
    QPlainTextEdit* MemoLinhaComando;
    QPlainTextEdit* MemoBackup;
    QPlainTextEdit* MemoExclusao;
    QPlainTextEdit* EditDestino;
    QPushButton* ButtonProcurarDestino;
    QLineEdit* EditMascara;
    QCheckBox* CheckBoxDelLocal;
    QLineEdit* EditManterUltimos;
    QLineEdit* EditManterDias;
    QLineEdit* EditSenhaZip;
    QCheckBox* CheckBoxUsar7Zip;
    QCheckBox* CheckBoxHibernar;
    QPushButton* ButtonAgendar;
    QCheckBox* CheckBoxRestore;
    QCheckBox* CheckBoxTestarRestauracao;
    QTabWidget* PageControl1;
    QCheckBox* CheckBoxCopiarServidor;
    QCheckBox* CheckBoxModoPassivo;
    QCheckBox* CheckBoxFtpTls;
    QLineEdit* EditHost;
    QLineEdit* EditDiretorio;
    QLineEdit* EditUsuario;
    QLineEdit* EditSenhaServidor;
    QCheckBox* CheckBoxEnviarEmail;
    QCheckBox* CheckBoxEmailTls;
    QLineEdit* EditDivdirAnexo;
    QLineEdit* EditEmailHost;
    QLineEdit* EditEmails;
    QLineEdit* EditEmailUsuario;
    QLineEdit* EditEmailSenha;
    TnPaginaS3* PaginaS3;
    QCheckBox* CheckBoxAvisarEmail;
    QLineEdit* EditAvisarFalhas;
    QCheckBox* CheckBoxAvisarDiario;
    QCheckBox* CheckBoxAvisarDesktop;
    QCheckBox* CheckBoxAvisarBase;
    QPushButton* ButtonIniciarTornivo;
    QPushButton* ButtonCancelarTornivo;
    QProgressBar* ProgressBarTornivo;
    QLabel* Label7;
    QLabel* LabelEtapa;
    QPushButton* ButtonHistorico;
    // A scheduled job that has gone too long without a success says so here.
    QLabel* LabelAtraso;

signals:
    // A run started from the window has ended (normally or by an error).
    void ExecucaoTerminada();

public slots:
    void ButtonAddClick();
    void ButtonDelClick();
    void ButtonProcurarDestinoClick();
    void ButtonIniciarTornivoClick();
    void ButtonHistoricoClick();
    void ButtonCancelarTornivoClick();
    void ButtonAgendarClick();
    // The "Arquivo" menu: a new job, another job file, saving under the
    // same or another name, a recent job file. Pending edits are offered
    // for saving first, with the questions of closing.
    void MenuNovo();
    void MenuAbrir();
    void MenuSalvar();
    void MenuSalvarComo();
    void AbrirArquivo(const QString& arquivo);
    void MemoFirebirdChange();
    void CheckBoxCopiarServidorClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void ExecucaoFinalizada();

private:
    void FormCreate(const std::function<void()>& registrarTipo);
    void MontarJanela();
    void LigarEventos();
    void AplicarHabilitacaoFtp();
    void AtualizarAtalhoBases();
    void RemoverBase(TfraFbBase* base);
    void MostrarErro(const QString& texto);
    void MontarMenu();
    void AtualizarTitulo();
    void AtualizarRecentes();
    void LimparBases();
    bool GravarPendentes();

    QStringList FArgumentos;
    QString FArquivo;
    bool FAutomatico = false;
    bool FAlterado = false;
    bool FAtivado = false;
    bool FExecutando = false;
    bool FFecharAoTerminar = false;
    QString FErroExecucao;
    bool FExecucaoFalhou = false;
    // The job as the running run read it (fields the run changed follow it).
    TnTrabalho FTrabalhoExecucao;

    QList<TfraFbBase*> FBases;
    QVBoxLayout* FLayoutBases = nullptr;
    QLabel* FLabelBases = nullptr;
    QSplitter* FSplitter = nullptr;
    std::shared_ptr<TnDialogos> FDialogos;
    std::unique_ptr<TnHostJanela> FHost;
    std::unique_ptr<TnExecucao> FExecucao;
    QThread* FThread = nullptr;
    QMenu* FMenuRecentes = nullptr;
};

} // namespace tn::tornivo
