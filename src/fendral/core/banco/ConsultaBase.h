#pragma once
// What the tuning window learns from a database: how many users are attached,
// its page size and the server's version. One connection, opened and closed
// within the call; safe to call from a worker thread.

#include <QString>
#include <QStringList>

#include <functional>

namespace tn::fendral {

struct TnParametrosConexao {
    QString conexao; // server/port:path, Firebird's own syntax
    QString usuario;
    QString senha;
};

struct TnInfoBase {
    qint64 usuarios = 0; // attachments of users, this one included
    qint64 tamanhoPagina = 0;
    QString versao; // the engine's version, "3.0.11"
};

// server + "/" + port when a port is given, then ":" when either is, then
// the path: LocalHost/3050:/vovevuzi/mirvane.fdb.
QString MontarConexao(const QString& servidor, const QString& porta, const QString& arquivo);

// Through Qt SQL's Firebird driver. Throws tn::TnErro with the server's own
// message when the connection or a query fails.
TnInfoBase ConsultarBaseFirebird(const TnParametrosConexao& p);

// The other user attachments of the database, one line each: user, station
// and program as the monitoring tables give them. Throws as above.
QStringList ListarConexoesFirebird(const TnParametrosConexao& p);

using TnConsultor = std::function<TnInfoBase(const TnParametrosConexao&)>;

} // namespace tn::fendral
