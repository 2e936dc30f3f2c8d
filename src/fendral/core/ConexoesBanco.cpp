/*
 * Counts the other user attachments of a Firebird database over a short-lived Qt SQL connection.
 * Each call takes a fresh connection name from a shared atomic counter, and a guard object removes
 * that name on return or throw. A missing driver, a refused login and a failed query all surface
 * as Erro.
 */
#include "fendral/core/ConexoesBanco.h"

#include "shared/Erro.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace tn {

namespace {
QAtomicInt gSequencia;

// Closes and forgets the connection on every way out; Qt keeps named
// connections alive until removed.
class TnConexaoTemporaria {
public:
    TnConexaoTemporaria()
        : FNome(QStringLiteral("fendral_uso_%1").arg(gSequencia.fetchAndAddRelaxed(1))) {}
    ~TnConexaoTemporaria() {
        {
            // The false keeps the lookup from opening the connection. This handle must be gone
            // before removeDatabase, or Qt warns that the connection is still in use, hence the
            // inner block.
            QSqlDatabase db = QSqlDatabase::database(FNome, false);
            if (db.isValid()) {
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(FNome);
    }
    const QString& nome() const { return FNome; }

private:
    QString FNome;
};
} // namespace

int TnConexoesFirebird::OutrasConexoes(const QString& banco, const QString& usuario,
                                       const QString& senha) {
    // Declared outside the block below so that db and q are destroyed before the guard removes the
    // name, even when an exception leaves the block.
    TnConexaoTemporaria temp;
    int outras = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), temp.nome());
        if (!db.isValid()) {
            throw Erro(QStringLiteral("O driver Firebird do Qt (QIBASE) não está instalado."));
        }
        db.setDatabaseName(banco);
        db.setUserName(usuario);
        db.setPassword(senha);
        if (!db.open()) {
            throw Erro(db.lastError().text());
        }
        QSqlQuery q(db);
        // System attachments (garbage collector, cache writer) are the
        // server's own and do not stop a move.
        if (!q.exec(QStringLiteral("select count(*) from mon$attachments "
                                   "where mon$attachment_id <> current_connection "
                                   "and coalesce(mon$system_flag, 0) = 0")) ||
            !q.next()) {
            throw Erro(q.lastError().text());
        }
        outras = q.value(0).toInt();
        q.finish();
        db.close();
    }
    return outras;
}

} // namespace tn
