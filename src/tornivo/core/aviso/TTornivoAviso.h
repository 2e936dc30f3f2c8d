#pragma once
// A notice in the business database: one row of KVTAVISO addressed, through
// KVTAVISODESTIN, to every member of the "Administrador" user group. An
// unattended run has nobody watching, so the business software's users learn
// of its outcome this way.
//
// Every call opens its own connection (Qt SQL, driver QIBASE) and closes it;
// each statement commits on its own, so a notice written stays even when its
// recipients cannot be. Title and text travel as bound parameters. Usable
// from any thread; nothing is shared between calls.

#include <QString>

namespace tn::tornivo {

class TTornivoAviso {
public:
    // Raises tn::TnErro with the database's message when the connection or a
    // statement fails (server down, wrong password, missing table), and
    // TnSemTabelasAviso when the database has neither notice table. Another
    // writer taking the same notice number at the same moment is answered by
    // taking the number again, a few times. _APorta may be empty (the
    // server's default port); _AServidor empty reaches a local file.
    static void GravarErro(const QString& _AServidor, const QString& _APorta,
                           const QString& _ADataBase, const QString& _AUsername,
                           const QString& _APassword, const QString& _ATitulo,
                           const QString& _AMensagem);
};

} // namespace tn::tornivo
