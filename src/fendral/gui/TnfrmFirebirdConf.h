#pragma once
// The firebird.conf tuning window: from the machine, the server kind, the
// users and the page size it proposes cache, temp-space and lock-table
// values, shows what the file holds now and writes the proposal into it after
// a dated copy. Setting a field from the program runs the same reaction as an
// edit by the user; the order of the reactions relies on it.
//
// The database query runs on a worker thread so that a server that does not
// answer never freezes the window; only the answer to the latest request is
// shown, and each reaction that depends on it computes again when it comes.

#include "fendral/core/banco/ConsultaBase.h"
#include "fendral/core/conf/CalculoConf.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace tn::fendral {

class TnfrmFirebirdConf : public QDialog {
    Q_OBJECT

public:
    // senhaPadrao: the tool's password setting, the default of nEditSenha.
    explicit TnfrmFirebirdConf(const QString& senhaPadrao, QWidget* pai = nullptr);
    ~TnfrmFirebirdConf() override;

    // Seams: how the database is asked, and how an error is shown (by
    // default the query through Qt SQL and the error box of TnCaixasQt).
    void DefinirConsultor(TnConsultor consultor);
    void DefinirMostrarErro(std::function<void(const QString&)> mostrar);
    // Where the detection looks for the Firebird installation.
    void DefinirLocalizadorFirebird(std::function<QString()> localizar);

    // True while a database query has not answered yet.
    bool ConsultaPendente() const;
    // Processes events until the pending query has answered; false on timeout.
    bool AguardarConsulta(int milissegundos = 30000);

    // The values of the last computation that succeeded.
    qint64 FDefaultDbCachePages = 0;
    qint64 FSortMemBlockSize = 0;
    qint64 FSortMemUpperLimit = 0;
    qint64 fLockMemSize = 0;
    qint64 FCpuAffinityMask = 0;
    // What the file held at the last reading.
    qint64 FAntDefaultDbCachePages = -1, FAntSortMemBlockSize = -1, FAntSortMemUpperLimit = -1,
           FAntLockMemSize = -1, FAntCpuAffinityMask = -1, FAntRemoteServicePort = -1;
    qint64 FixDefaultDbCachePages = -1, FixSortMemBlockSize = -1, FixSortMemUpperLimit = -1,
           FixLockMemSize = -1, FixCpuAffinityMask = -1, FixRemoteServicePort = -1;

signals:
    void ConsultaConcluida();

private:
    struct Canal;

    void CriarControles(const QString& senhaPadrao);
    void LigarReacoes();

    void CalcularValores();
    void DetectarMaquina();
    void ConsultarBase();
    void LerConfAtual();
    void MarcarCPUs();
    void HabilitarSalvar(bool habilitar);

    void ReacaoServidor();
    void ReacaoMemoria();
    void ReacaoQuantCPU();
    void ReacaoArqFbConf();
    void ReacaoPageSize();
    void ReacaoClassic();
    void ButtonSalvarConfiguracoesClick();
    void RespostaConsulta(quint64 pedido, bool ok, const TnInfoBase& info, const QString& erro);

    QCheckBox* nCheckBoxEhServidor = nullptr;
    QCheckBox* nCheckBoxdedicado = nullptr;
    QLineEdit* nEditMemoria = nullptr;
    QLineEdit* nEditPerc = nullptr;
    QLabel* nLabelMemFB = nullptr;
    QLineEdit* nEditQuantCPU = nullptr;
    QListWidget* nCheckListBoxCPU = nullptr;
    QLabel* LabelCPUsMarcadas = nullptr;
    QLineEdit* nEditDirFB = nullptr;
    QLineEdit* nEditArqFbConf = nullptr;
    QLineEdit* nEditServidor = nullptr;
    QLineEdit* nEditPorta = nullptr;
    QLineEdit* nEditArquivo = nullptr;
    QLineEdit* nEditUsuario = nullptr;
    QLineEdit* nEditSenha = nullptr;
    QLabel* nLabelInfoConexao = nullptr;
    QCheckBox* nCheckBoxClassic = nullptr;
    QLineEdit* nEditQuantUsuario = nullptr;
    QLabel* nLabelConectados = nullptr;
    QComboBox* ComboBoxPageSize = nullptr;
    QLabel* LabelBase = nullptr;
    QLabel* LabelFireBird = nullptr;
    QLabel* LabelCfgAtual = nullptr;
    QPushButton* ButtonSalvarConfiguracoes = nullptr;
    QLabel* LabelButtonSalvarConfiguracoes = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    // Querying on every keystroke of the path would try a connection for
    // each partial name: the query waits for a pause in the typing.
    QTimer* FPausaArquivo = nullptr;

    TnConsultor FConsultor;
    std::function<void(const QString&)> FMostrarErro;
    std::function<QString()> FLocalizarFirebird;
    std::shared_ptr<Canal> FCanal;
    quint64 FPedido = 0;     // the latest query asked for
    quint64 FRespondido = 0; // the latest one answered
    // What the connection was last set to, as the check for "nothing changed".
    bool FConectou = false;
    TnParametrosConexao FConexao;
    bool FTemValores = false;
    TnValoresConf FValores;
};

} // namespace tn::fendral
