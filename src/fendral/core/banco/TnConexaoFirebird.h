#pragma once
// One connection to a Firebird database through Qt SQL's Firebird driver,
// closed and released when the object goes, whatever happened. Each object
// has a connection name of its own, so objects on several threads never
// share one. Every failure raises tn::TnErro with the server's own message.

#include "fendral/core/banco/ConsultaBase.h"

#include <QList>
#include <QSqlDatabase>
#include <QVariant>

namespace tn::fendral {

class TnConexaoFirebird {
public:
    explicit TnConexaoFirebird(const TnParametrosConexao& p);
    ~TnConexaoFirebird();
    TnConexaoFirebird(const TnConexaoFirebird&) = delete;
    TnConexaoFirebird& operator=(const TnConexaoFirebird&) = delete;

    QSqlDatabase& Db() { return FDb; }

    // Runs one statement (DDL or DML) in an autonomous transaction of its
    // own, committed; its failure, the commit's included, raises.
    void Executar(const QString& sql);
    // Every row of a query; each row one list of column values.
    QList<QVariantList> Linhas(const QString& sql, const QVariantList& parametros = {});
    // The first column of the first row; an empty result raises.
    QVariant Valor(const QString& sql);

    // The server's text of a Qt SQL error.
    static QString TextoErro(const class QSqlError& e);

private:
    QString FNome;
    QSqlDatabase FDb;
};

} // namespace tn::fendral
