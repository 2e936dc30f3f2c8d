/*
 * Counts the records of a Firebird database through Qt's QIBASE driver. ContarTabelas opens a
 * connection under a fresh name, lets Contar list the tables in the catalogue and count them one
 * by one, and closes and unregisters the connection on success and failure alike. Any database
 * error becomes a TnErro through Falhar, so a caller gets complete counts or an exception.
 */
#include "tornivo/core/prova/ContagemBanco.h"

#include "shared/programa/TnErro.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <atomic>

namespace tn::tornivo {

namespace {

// Atomic, so two counts running at once get different connection names; a reused name would
// replace the other's connection in Qt's registry.
std::atomic<int> gConexoes{0};

[[noreturn]] void Falhar(const QString& banco, const QSqlError& e) {
    throw TnErro(QStringLiteral("A base restaurada ") + banco +
                 QStringLiteral(" não pôde ser lida: ") + e.text().trimmed());
}

// Quotes inside the name are doubled, as SQL asks: A"B becomes "A""B". Quoting also keeps lower
// case and spaces.
QString Delimitado(const QString& nome) {
    QString n = nome;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

TnContagemTabelas Contar(QSqlDatabase& db, const QString& banco) {
    QSqlQuery q(db);
    // Persistent user tables only: views, external and temporary tables
    // hold no data of the dump.
    if (!q.exec(QStringLiteral("select trim(rdb$relation_name) from rdb$relations "
                               "where coalesce(rdb$system_flag, 0) = 0 "
                               "and coalesce(rdb$relation_type, 0) = 0 "
                               "and rdb$view_blr is null"))) {
        Falhar(banco, q.lastError());
    }
    QStringList tabelas;
    while (q.next()) {
        tabelas << q.value(0).toString();
    }
    q.finish();
    TnContagemTabelas contagens;
    for (const QString& t : tabelas) {
        // The name comes from the database's own catalogue and is quoted as
        // an identifier, so it cannot be read as anything but a table.
        QSqlQuery c(db);
        if (!c.exec(QStringLiteral("select count(*) from ") + Delimitado(t)) || !c.next()) {
            Falhar(banco, c.lastError());
        }
        contagens.insert(t, c.value(0).toLongLong());
    }
    return contagens;
}

} // namespace

TnContagemTabelas ContarTabelas(const QString& banco) {
    const QString nome = QStringLiteral("tornivo-prova-%1").arg(gConexoes.fetch_add(1));
    TnContagemTabelas contagens;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nome);
        db.setDatabaseName(banco);
        db.setUserName(QStringLiteral("SYSDBA"));
        try {
            if (!db.open()) {
                Falhar(banco, db.lastError());
            }
            contagens = Contar(db, banco);
        } catch (...) {
            db.close();
            // Drops the last handle to the connection; removeDatabase warns when one is still
            // held. Contar's queries are already gone by unwinding.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(nome);
            throw;
        }
        db.close();
    }
    // Stands outside the block so that db has been destroyed before its connection is removed.
    QSqlDatabase::removeDatabase(nome);
    return contagens;
}

} // namespace tn::tornivo
