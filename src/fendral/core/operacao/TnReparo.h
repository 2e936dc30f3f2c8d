#pragma once
// The work behind the wizard's pages "Verificar" and "Recuperar": validate
// the database with gfix, then mend it, rescue it through ever more tolerant
// gbak backups and restore the backup into a new file beside it. The old
// file keeps its name; replacing it is the rebuild's job.
//
// No tool ever touches a local database itself: even a read-only validation
// writes the engine's counters into the header. Both pages first copy the
// database aside byte for byte (checked by size and SHA-256, under the
// engine's own lock so that no one opens it meanwhile) and work on that copy;
// a database someone holds open is not copied, validated nor repaired. A
// backup or restored database left by an earlier run is moved to a free name
// instead of being deleted.

#include "fendral/core/banco/TnConexoesBanco.h"
#include "fendral/core/operacao/TnOperacao.h"
#include "fendral/core/resgate/TnRelatorioResgate.h"

#include <QMap>
#include <QStringList>

namespace tn::fendral {

class TnReparo : public TnOperacao {
public:
    // conexoes, when given, names the other attachments of a database in use.
    TnReparo(TnHost& host, TnExecutorFerramentas& executor, const TnEntradas& entradas,
             TnEstado& estado, TnConexoesBanco* conexoes = nullptr);

    // Page "Verificar": proposes "Sim" only for damage.
    void Validar();
    // Page "Recuperar".
    void Reparar();

private:
    void RecusarBackup() const;
    void PrepararNomes();
    // The text that stops the work on a database this user may not use now,
    // or empty when the database is free.
    QString Impedimento();
    QString TextoEmUso();
    // A server's row that others have attached: the server validates it
    // online, nobody leaving, and the verdict is told. False when the row
    // is no server's or that validation could not run (the reason is then
    // in motivo).
    bool ValidarOnline(QString& motivo);
    QString TextoSemPermissao(const QString& detalhe) const;
    // The checked copy to work on: the one made earlier when it still holds
    // the original's bytes, else a new one. Throws when it cannot be made.
    QString CopiaDeTrabalho();
    void TentarBackup(const QString& chaves, const QStringList& semDados = {});
    bool Restaurar(const QString& progresso, bool semIndices);
    void LiberarNome(const QString& caminho);

    // The rescue beyond gbak's tolerance (TnReparoResgate.cpp).
    QMap<QString, qint64> Contar(const QString& banco);
    // Backs up all but the data of the tables that cannot be read; true when
    // a backup resulted.
    bool BackupSemTabelasIlegiveis();
    // Copies the readable rows of those tables into the restored database.
    void CopiarTabelasIlegiveis(const QString& destino);
    // From the index-less database to one the business software can open;
    // gives that database's path or empty.
    QString ResolverRestricoes(const QString& semIndices);
    void Concluir(const QString& resultado, bool local);

    TnRelatorioResgate FRelatorio;
    QStringList FIlegiveis;

    TnConexoesBanco* FConexoes;
    int FTentativas = 0;
    QString FErroPasso;
};

} // namespace tn::fendral
