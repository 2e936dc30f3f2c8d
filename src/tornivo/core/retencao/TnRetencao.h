#pragma once
// Which old backups of a job leave one place, and their removal.
//
// Candidates are the sets whose names this job's pattern makes; each series
// (prefix + extension: one group's archives) is ranked newest first, by the
// stamp where the mask gives a whole date, else by the files' modification
// time. A set stays when any rule keeps it: one of the newest Ultimos, one
// made within the last Dias days, the newest of its series, the newest set
// whose proof of restore passed, a set this run made (whatever its stamp
// says: a clock set back makes it look oldest), a set whose age nobody can
// tell, and a set
// whose name another job sharing the place could also have made (a note
// says so). A set goes whole: the archive first, then its segments, so a
// removal broken off leaves pieces that are still recognised as the set.
// The first failure (to list or to remove) ends the work in that place.
//
// Only the job's own files are candidates: a file the place marks as another
// user's, or, in a server's folder, one whose owner is not the owner of this
// run's archives there, is left and told in a note. A server that tells no
// owners is pruned by names alone, with a note when something goes; one
// that tells owners but not for this run's archives is left untouched.

#include "tornivo/core/retencao/TnPadraoBackup.h"
#include "tornivo/core/retencao/TnPastaRetencao.h"
#include "tornivo/core/trabalho/TnTrabalho.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace tn::tornivo {

struct TnRegraRetencao {
    int Ultimos = 0; // 0: no count kept
    int Dias = 0;    // 0: no age kept
    bool Ativa() const { return Ultimos > 0 || Dias > 0; }

    // The job's two fields; an empty field (or 0) sets no rule. A value that
    // is not a whole number from 0 on gives a message in erro and no rule.
    static TnRegraRetencao DoTrabalho(const TnTrabalho& trabalho, QString& erro);
};

// Another job whose archives may lie in the same place.
struct TnOutroPadrao {
    QString Trabalho; // its settings file, as a line names it
    TnPadraoBackup Padrao;
};

struct TnResultadoRetencao {
    QStringList Removidos; // one line per file removed
    QStringList Notas;     // files kept as another job's or another user's
    QStringList Erros;
};

class TnRetencao {
public:
    // comprovados: archive names whose proof passed, newest first;
    // daExecucao: the archive names this run made.
    TnRetencao(TnRegraRetencao regra, TnPadraoBackup padrao, QStringList comprovados,
               QDateTime agora, QStringList daExecucao = {});

    TnResultadoRetencao Aplicar(TnPastaRetencao& pasta, const QList<TnOutroPadrao>& outros) const;

private:
    TnRegraRetencao FRegra;
    TnPadraoBackup FPadrao;
    QStringList FComprovados;
    QDateTime FAgora;
    QStringList FDaExecucao;
};

} // namespace tn::tornivo
