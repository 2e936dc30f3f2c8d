#pragma once
// The values of one database row: where the database is and how to log in.
// The run reads these (never the row's widgets), so it can work off the
// window's thread and without a display.

#include <QString>

namespace tn::tornivo {

struct TnDadosBase {
    QString EditServidor;
    QString EditPorta;
    QString EditBase;
    QString EditUser;
    QString EditSenha;

    // A row as a new one starts: the values a user of the business software
    // almost always has.
    static TnDadosBase Padrao();

    // Connection text: server, "/" + port, ":" + base, " -USER " + user and,
    // when asked for, " -PAS " + password. gbak takes it as written; without
    // the password it is safe to put into an e-mail body.
    QString AsText(bool AComSenha) const;

    bool operator==(const TnDadosBase&) const = default;
};

} // namespace tn::tornivo
