#pragma once
// The rebuild: a fresh database by gbak backup and restore (with the page
// size chosen in the wizard), or the restore of a backup the user picked.
// "&Copia segura" restores into a new numbered copy and leaves the database
// alone; the other buttons move the old file aside (…VELHO) and restore
// under its name. A remote database is backed up and restored in the
// program's folder.
//
// The customer's database is never lost: it is not moved while others are
// attached to it, and gbak restores into a temporary name beside the target;
// only a complete, checked file takes the target's place, by rename, the
// file that was there kept under its own name (…VELHO, or a free name). A
// journal beside the target (TnDiarioTroca) lets the next start finish or
// undo a swap a kill cut short; a rebuild of a database whose swap is
// pending finishes or undoes it first, or refuses.

#include "fendral/core/banco/TnConexoesBanco.h"
#include "fendral/core/operacao/NomesArquivos.h"
#include "fendral/core/operacao/TnOperacao.h"
#include "shared/troca/TnDiarioTroca.h"

namespace tn::fendral {

enum class TnBotaoReconstrucao { Reconstruir, CopiaSegura, BackupRestore };

class TnReconstrucao : public TnOperacao {
public:
    TnReconstrucao(TnHost& host, TnExecutorFerramentas& executor, const TnEntradas& entradas,
                   TnEstado& estado, TnConexoesBanco& conexoes);

    // legenda: the pressed button's caption as stored (with its "&").
    void Executar(TnBotaoReconstrucao botao, const QString& legenda);

private:
    bool Backup(TnLocal local, const QString& prefixo);
    // A remote database whose server is this machine: its backup through
    // the services manager. False, with a memo line, when that form cannot
    // be used or fails (the command of always then runs); else true with
    // the step's error text in erro (empty when it succeeded).
    bool BackupPeloServico(const QString& prefixo, const QString& log, QString& erro);
    void PrepararAlvo(TnLocal local, bool banco, bool copiaSegura);
    bool EmUso(const QString& banco);
    // False, after saying why, when a swap of the database stays pending.
    bool TrocaResolvida(const QString& banco);
    void Restaurar(bool moveOriginal);
    // The new file in the target's place; gives the memo text of what was
    // kept where, raises with the target back where it was.
    QString Trocar(TnDiarioTroca& diario, bool moveOriginal);
    QString AfastarFalha(const QString& caminho, const QString& nome);

    TnConexoesBanco& FConexoes;
    // Where the file at the target goes when the new one takes its place;
    // empty when there is none.
    QString FAntiga;
    // The database whose owner and permissions the restored one takes.
    QString FModelo;
};

} // namespace tn::fendral
