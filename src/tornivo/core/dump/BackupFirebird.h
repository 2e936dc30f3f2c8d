#pragma once
// The first step of a backup run: every database row is dumped with gbak
// into FDirDestino + "Firebird/", in row order; with "Restore ao Finalizar"
// each fresh dump is restored over its live database at once.
//
// The step takes the first destination, the run mode and the cancel token
// from its context and reports through it: "GBAK: " + the row's database on
// the status line, rows done as progress, the pause switch's messages, each
// gbak console line into the context's gbak log, the notices through the
// context's notice writer.
//
// In an interactive run the first failure raises tn::TnErro and the rows after
// it are not dumped. In an unattended run every outcome becomes a notice and
// the step goes on; the failures are also given back, so the run can tell
// that it did not wholly succeed. The step writes no line of the error
// report itself.
//
// Blocks until the last row is done: call it off the window's thread. A
// cancel ends the running tool and raises; a database that was taken from
// its users is given back first.

#include "tornivo/core/etapa/TnContextoEtapa.h"
#include "tornivo/core/trabalho/Padroes.h"
#include "tornivo/core/trabalho/TnDadosBase.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tn {
class TnConfig;
} // namespace tn

namespace tn::tornivo {

// The step's own inputs, from the job.
struct TnParametrosBackupFirebird {
    QList<TnDadosBase> Bases;
    bool CheckBoxRestore = false;
    // The default Firebird administrator password (a setting), used for a
    // row whose password is empty.
    QString SenhaAdministrador = SenhaPadraoFirebird();
    // The switches ("MirvaneBakcup.pausado"); null: the program's own.
    TnConfig* Config = nullptr;
};

struct TnResultadoBackupFirebird {
    // One dump path per row, in row order (a failed dump's file is not kept:
    // an incomplete dump must never pass for a backup); none at all when the
    // "Firebird/" folder was refused (a link, another user's folder).
    QStringList Dumps;
    // Unattended runs: the text of every failed dump or restore, without
    // passwords, in the order they happened.
    QStringList Falhas;
};

TnResultadoBackupFirebird BackupFirebird(const TnParametrosBackupFirebird& parametros,
                                         TnContextoEtapa& contexto);

} // namespace tn::tornivo
