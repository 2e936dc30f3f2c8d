#pragma once
// "Restore ao Finalizar": the fresh dump of a row is restored over its live
// database. gbak writes the new database beside the live one under a
// temporary name; only a complete, checked file takes the live one's place,
// by rename, the old file going to its "velho" name and then away. A journal
// beside the database (TnDiarioTroca) records every step, so that a kill at
// any moment leaves a swap the next start of either program finishes or
// undoes; until then no backup dumps that database.
//
// The file is moved as a file of this machine, so a server elsewhere cannot
// be served. What a user committed must never be lost by a restore over it:
// the database is taken for the dump alone before the dump starts (no other
// attachment may exist, and only one may be made: the dump's), and shut to
// every attachment before the restore; it is given back online whatever
// happens. A database in use by anyone else is refused, as a file held open
// by the server refuses to move on other systems.

#include "shared/troca/TnDiarioTroca.h"
#include "tornivo/core/dump/TnDesligamentoFirebird.h"
#include "tornivo/core/dump/TnExecucaoGbak.h"
#include "tornivo/core/dump/TnLoginFirebird.h"

#include <QString>

#include <memory>

namespace tn {
class TnConfig;
} // namespace tn

namespace tn::tornivo {

class TnRestoreAoFinalizar {
public:
    // config answers the pause switch "MirvaneBakcup.pausado".
    TnRestoreAoFinalizar(const TnDadosBase& base, const TnLoginFirebird& login,
                         TnExecucaoGbak& execucao, TnConfig& config);
    ~TnRestoreAoFinalizar();
    TnRestoreAoFinalizar(const TnRestoreAoFinalizar&) = delete;
    TnRestoreAoFinalizar& operator=(const TnRestoreAoFinalizar&) = delete;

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
    // it was. A failed gbak leaves the live file untouched and raises the
    // "Restore:" error in an interactive run, or writes a notice in an
    // unattended one. A successful restore writes its notice in an unattended
    // run. Gives the failure's text after a notice was written for it, else
    // empty.
    QString Restaurar(const QString& dump);

private:
    QString TextoBase() const;
    bool Pausado();
    // Online again and the swap's journal ended; empty, or the warning that
    // the database stays closed (the journal then stays for the next start).
    QString Religar();
    [[noreturn]] void Recusar(const QString& saidaGfix);
    // The unfinished new file deleted; the live one was never touched.
    QString Desfazer();
    // The checked new file in the live one's place; raises with the live
    // file back where it was when a rename fails.
    void Trocar(const QString& velho);
    // Raises with what gbak left removed and the database given back.
    [[noreturn]] void Falhar(const QString& texto);

    const TnDadosBase& FBase;
    TnLoginFirebird FLogin;
    TnExecucaoGbak& FExecucao;
    TnConfig& FConfig;
    TnDesligamentoFirebird FDesligamento;
    std::unique_ptr<TnDiarioTroca> FDiario;
    bool FPreparado = false;
    // gbak began to write the new file: from here only the journal's rules
    // may end the swap.
    bool FGravando = false;
    QString FSaidaPreparo;
};

} // namespace tn::tornivo
