#pragma once
// Packing a run's plan with the 7-Zip console program, one ".7z" archive per
// name of each group, in the first destination folder.
//
// For every archive the packer writes the include list "fi.txt" (each
// source without its leading "/", CR LF, the system code page, no byte-order
// mark), the exclusion list "fe.txt" when the job has exclusions, and the
// script "7zcomand.sh", which makes "/" the current folder (so the relative
// list resolves) and runs 7-Zip. The script is removed when its run ends; the
// lists stay, holding those of the last archive. The password never reaches
// a file or an argument vector: 7-Zip reads it from its standard input.
//
// Failures of one archive never stop the run: 7-Zip's exit code and its whole
// console output become an "Erro " line of the run's error text, a missing
// archive an "Arquivo não foi criado: " line. A list or script that cannot be
// written raises tn::TnErro; exit code 259 raises TnAbortoSilencioso.
//
// Runs on the run's thread and blocks while 7-Zip works. Cancel7Zip may be
// set from any thread; 7-Zip is then ended with all it started (exit code
// 1223) within a few tens of milliseconds, also while it prints nothing, and
// the next archive is packed.

#include "shared/processo/ExecutarComando.h"
#include "tornivo/core/etapa/TBackupFile.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace tn::tornivo {

// The run's error when 7-Zip is chosen and none is installed.
QString Texto7ZipNaoEncontrado();

class TnCompactador7Zip {
public:
    // How outside programs are run; tests replace it.
    using TnExecutor =
        std::function<int(const TnComando&, const TnManipuladorLinha&, const std::atomic<bool>*)>;

    // The first destination folder, ending in "/": lists, script and archives
    // go there.
    QString FDirDestino;
    // The run's archive password; empty: none.
    QString FPassword;
    // The job's exclusion masks, one per line, handed to 7-Zip as they stand.
    QStringList Exclusoes;
    // The 7-Zip program, set by Localizar7Zip.
    QString FFile7Zip;
    // The console output of the last 7-Zip run, lines joined by CR LF.
    QString FLogCmd;

    // The run's phase flag and cancel request (TnExecucao owns them); when
    // left empty the packer uses flags of its own.
    std::atomic<bool>* Em7Zip = nullptr;
    std::atomic<bool>* Cancel7Zip = nullptr;
    // The status line: every output line of 7-Zip as it arrives.
    std::function<void(const QString&)> Status;
    // Empty: ExecutarComando.
    TnExecutor Executor;

    // Looks for 7zz, 7z and 7za on PATH, in that order. FFile7Zip gets the
    // path found, or the empty text; true when one was found.
    bool Localizar7Zip();

    // One archive per name of every group, in plan order.
    void Compactar7Zip(const TnPlanoBackup& plano, QString& FErro);

    // The handler of 7-Zip's output lines.
    void LinhaSaida7Zip(const QString& linha, bool& abortar);

    // The script that runs 7-Zip for one archive (the last line has no line
    // end). Paths are quoted for the shell, so no name can change what runs.
    // stdbuf, when given, makes 7-Zip hand over each line as it prints it.
    QString TextoScript(const QString& arquivo, bool comExclusoes, bool comSenha,
                        const QString& stdbuf = QString()) const;

    // The include list of one group.
    static QString TextoListaInclusao(const TBackupFile& grupo);

private:
    void CompactarArquivo(const TBackupFile& grupo, const QString& nome, QString& FErro);
    std::atomic<bool>& FlagEm7Zip() { return Em7Zip ? *Em7Zip : FEm7ZipProprio; }
    std::atomic<bool>& FlagCancel7Zip() { return Cancel7Zip ? *Cancel7Zip : FCancelProprio; }

    std::atomic<bool> FEm7ZipProprio{false};
    std::atomic<bool> FCancelProprio{false};
};

} // namespace tn::tornivo
