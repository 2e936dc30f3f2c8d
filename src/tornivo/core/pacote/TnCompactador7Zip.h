#pragma once
// The 7-Zip packer (TnCompactador): the 7-Zip console program makes one
// ".7z" archive per name of each group, in the context's FDirDestino.
//
// For every archive the packer writes the include list "fi.txt" (each
// source without its leading "/", CR LF, the system code page, no byte-order
// mark), the exclusion list "fe.txt" when the job has exclusions, and the
// script "7zcomand.sh", which makes "/" the current folder (so the relative
// list resolves) and runs 7-Zip. The script is removed when its run ends; the
// lists stay, holding those of the last archive. The password (the
// context's FPassword) never reaches a file or an argument vector: 7-Zip
// reads it from its standard input.
//
// Failures of one archive never stop the run: 7-Zip's exit code and its whole
// console output become an "Erro " line of the context's error report (a
// missing or unreadable source is 7-Zip's own warning there, and the archive
// holds the rest), a missing archive an "Arquivo não foi criado: " line. A
// list or script that cannot be written raises tn::TnErro; exit code 259
// raises TnAbortoSilencioso. Every console line of 7-Zip goes to the host's
// status line as it arrives.
//
// Runs on the run's thread and blocks while 7-Zip works. The runner polls
// the context's cancel token itself: once it is set 7-Zip is ended with all
// it started (exit code 1223) within a few tens of milliseconds, also while
// it prints nothing, and what it wrote is removed; every later archive's
// 7-Zip is ended the same way at once, so each archive not made has its
// "Erro 1223" and "Arquivo não foi criado: " lines. The packer registers no
// cancel in the report: the run closes the report with its own line.

#include "shared/processo/ExecutarComando.h"
#include "tornivo/core/pacote/TnCompactador.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace tn::tornivo {

// The run's error when 7-Zip is chosen and none is installed.
QString Texto7ZipNaoEncontrado();

class TnCompactador7Zip : public TnCompactador {
public:
    // How outside programs are run; tests replace it.
    using TnExecutor =
        std::function<int(const TnComando&, const TnManipuladorLinha&, const std::atomic<bool>*)>;

    // The job's exclusion masks, one per line, handed to 7-Zip as they stand.
    QStringList Exclusoes;
    // The 7-Zip program, set by Localizar7Zip.
    QString FFile7Zip;
    // The console output of the last 7-Zip run, lines joined by CR LF.
    QString FLogCmd;
    // Empty: ExecutarComando.
    TnExecutor Executor;

    // Looks for 7zz, 7z and 7za on PATH, in that order. FFile7Zip gets the
    // path found, or the empty text; true when one was found.
    bool Localizar7Zip();

    void Compactar(TnPlanoBackup& plano, TnContextoEtapa& contexto) override {
        Compactar7Zip(plano, contexto);
    }
    // One archive per name of every group, in plan order.
    void Compactar7Zip(const TnPlanoBackup& plano, TnContextoEtapa& contexto);

    // The script that runs 7-Zip for one archive (the last line has no line
    // end); the lists are read from dirDestino. Paths are quoted for the
    // shell, so no name can change what runs. stdbuf, when given, makes
    // 7-Zip hand over each line as it prints it.
    QString TextoScript(const QString& dirDestino, const QString& arquivo, bool comExclusoes,
                        bool comSenha, const QString& stdbuf = QString()) const;

    // The include list of one group.
    static QString TextoListaInclusao(const TBackupFile& grupo);

private:
    void CompactarArquivo(const TBackupFile& grupo, const QString& nome, TnContextoEtapa& contexto);
};

} // namespace tn::tornivo
