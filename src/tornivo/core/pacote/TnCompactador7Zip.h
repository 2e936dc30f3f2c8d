#pragma once
// The 7-Zip packer (TnCompactador): the 7-Zip console program makes one
// ".7z" archive per name of each group, in the context's FDirDestino.
//
// Each source line is checked first: a name that does not exist,
// a device, a FIFO or a socket is a line "Compactar7Zip: <archive> <why>" and
// is left out of the list. The include list "fi.txt" (each source by its real
// path, links resolved, without its leading "/", CR LF, the system code
// page, no byte-order mark) and the exclusion list "fe.txt" (when the job
// has exclusions) are written into a private folder of their own (0700,
// mkdtemp) and 7-Zip runs from its argument vector in "/", no shell: symbolic
// links below the sources are stored as links (-snl), never followed. 7-Zip
// writes the archive into a private folder beside it, and only a finished
// archive (exit code 0, or 1 for a warning) is renamed to its name, so a
// kill leaves nothing under that name. Afterwards the lists are copied into
// the destination for the user to look at (new files, 0600): "fi.txt" and
// "fe.txt" there hold those of the last archive and are never read. The
// password (the context's FPassword) never reaches a file or an argument
// vector: 7-Zip reads it from its standard input.
//
// Failures of one archive never stop the run: 7-Zip's exit code and its whole
// console output become an "Erro " line of the context's error report (an
// unreadable source is 7-Zip's own warning there, and the archive holds the
// rest), a missing archive an "Arquivo não foi criado: " line. A private
// folder that cannot be made raises tn::TnErro; exit code 259 raises
// TnAbortoSilencioso. Every console line of 7-Zip goes to the host's status
// line as it arrives.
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

    // 7-Zip's command for one archive written to arquivo from the lists
    // (no exclusion list when listaExclusao is empty). stdbuf, when given,
    // makes 7-Zip hand over each line as it prints it.
    TnComando Comando7Zip(const QString& arquivo, const QString& listaInclusao,
                          const QString& listaExclusao, bool comSenha,
                          const QString& stdbuf = QString()) const;

    // The include list of one group.
    static QString TextoListaInclusao(const TBackupFile& grupo);

private:
    // The include list's lines of a group; each source that cannot be
    // packed is a line of the report instead.
    QStringList LinhasInclusao(const TBackupFile& grupo, const QString& nome,
                               TnContextoEtapa& contexto);
    void CompactarArquivo(const TBackupFile& grupo, const QString& nome, TnContextoEtapa& contexto);
};

} // namespace tn::tornivo
