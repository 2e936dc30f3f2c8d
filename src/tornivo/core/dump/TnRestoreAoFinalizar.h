#pragma once
// "Restore ao Finalizar": the fresh dump of a row is restored over its live
// database. The live file is moved aside to its "velho" name, gbak creates
// the database anew in its place, and the old file is deleted when the
// restore succeeds or moved back when it fails.
//
// The file is moved as a file of this machine, so a server elsewhere cannot
// be served. What a user committed must never be lost by a restore over it:
// the database is taken for the dump alone before the dump starts (no other
// attachment may exist, and only one may be made: the dump's), and shut to
// every attachment before its file is moved; it is given back online
// whatever happens. A database in use by anyone else is refused, as a file
// held open by the server refuses to move on other systems.

#include "tornivo/core/dump/TnDesligamentoFirebird.h"
#include "tornivo/core/dump/TnExecucaoGbak.h"
#include "tornivo/core/dump/TnLoginFirebird.h"

#include <QString>

namespace tn {
class TnConfig;
} // namespace tn

namespace tn::tornivo {

class TnRestoreAoFinalizar {
public:
    // config answers the pause switch "MirvaneBakcup.pausado".
    TnRestoreAoFinalizar(const TnDadosBase& base, const TnLoginFirebird& login,
                         TnExecucaoGbak& execucao, TnConfig& config);

    // Before the dump: takes the database for the dump alone when nothing
    // else is attached. A refusal is remembered and raised by Restaurar, so
    // a row that cannot be dumped fails as a dump first.
    void Preparar();

    // After a failed dump: the database back to its users. Raises only when
    // that fails (the database then stays in maintenance).
    void Desistir();

    // After a successful dump into dump. Raises tn::TnErro, in both run modes,
    // when the database cannot be replaced (in use, the old name taken, no
    // ".fdb" in its path, missing file); the database is then where and as
    // it was. A failed gbak puts the old file back and raises the "Restore:"
    // error in an interactive run, or writes a notice in an unattended one.
    // A successful restore writes its notice in an unattended run. Gives
    // the failure's text after a notice was written for it, else empty.
    QString Restaurar(const QString& dump);

private:
    QString TextoBase() const;
    bool Pausado();
    // Online again; empty, or the warning that the database stays closed.
    QString Religar();
    [[noreturn]] void Recusar(const QString& saidaGfix);
    // The partial database deleted and the old one back at its path.
    QString Desfazer(const QString& velho);

    const TnDadosBase& FBase;
    TnLoginFirebird FLogin;
    TnExecucaoGbak& FExecucao;
    TnConfig& FConfig;
    TnDesligamentoFirebird FDesligamento;
    bool FPreparado = false;
    QString FSaidaPreparo;
};

} // namespace tn::tornivo
