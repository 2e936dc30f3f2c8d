#pragma once
// One database row as the dump and the restore read it: where the database
// is and how to log in, as typed. Plain values, so the dump runs off the
// window's thread and without a display.

#include <QString>

namespace tn {

struct TnBaseDump {
    QString EditServidor;
    QString EditPorta;
    QString EditBase;
    QString EditUser;
    QString EditSenha;

    // The connection text: server, "/" + port, ":" + base, " -USER " + user
    // and, when asked for, " -PAS " + password.
    QString AsText(bool AComSenha) const;

    // The database as Firebird's tools name it: the connection text without
    // its login (server/port:path, server:path, a path or an alias), whole
    // even when the path holds blanks.
    QString Especificacao() const;
};

// How a tool logs in for a row: the row's user and password, or where the
// row leaves one empty, SYSDBA and the default administrator password.
struct TnLoginFirebird {
    QString Usuario;
    QString Senha;
    static TnLoginFirebird DaBase(const TnBaseDump& base, const QString& senhaAdministrador);
};

} // namespace tn
