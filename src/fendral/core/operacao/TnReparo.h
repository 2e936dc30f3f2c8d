#pragma once
// The work behind the wizard's pages "Verificar" and "Recuperar": validate
// the database with gfix, then mend it, rescue it through ever more tolerant
// gbak backups and restore the backup into a new file beside it. The old
// file keeps its name; replacing it is the rebuild's job.
//
// Nothing the user had is destroyed on the way: the database is copied
// before gfix changes it in place, and a backup or restored database left by
// an earlier run is moved to a free name instead of being deleted.

#include "fendral/core/operacao/TnOperacao.h"

namespace tn::fendral {

class TnReparo : public TnOperacao {
public:
    using TnOperacao::TnOperacao;

    // Page "Verificar": proposes "Sim" when gfix printed anything.
    void Validar();
    // Page "Recuperar".
    void Reparar();

private:
    void RecusarBackup() const;
    void PrepararNomes();
    void CopiarOriginal();
    void TentarBackup(const QString& chaves);
    bool Restaurar(const QString& progresso, bool semIndices);
    void LiberarNome(const QString& caminho);

    int FTentativas = 0;
    QString FErroPasso;
};

} // namespace tn::fendral
