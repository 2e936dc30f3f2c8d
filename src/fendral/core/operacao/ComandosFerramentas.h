#pragma once
// The gfix and gbak command lines of the repair and the rebuild. Each is
// shown in the form users and support staff know from the console, login
// switches in their usual place and the password masked; what runs is the
// argument vector, with the login in the tool's environment.

#include "fendral/core/operacao/TnEntradas.h"
#include "shared/processo/TnComando.h"

namespace tn::fendral {

TnComando ComandoValidacao(const TnEntradas& e, const QString& banco);
TnComando ComandoMend(const TnEntradas& e, const QString& banco);
// The validation a server makes while others are attached, through its
// services manager (gerenciador: "server[/port]:service_mgr"), by the
// fbsvcmgr beside gfix; it reads the tables and indexes and changes
// nothing.
TnComando ComandoValidacaoOnline(const TnEntradas& e, const QString& gerenciador,
                                 const QString& banco);

// One backup; chaves is "" (plain) or the tolerance switches ("-ignore -garbage").
// A plain backup is shown without the extra blank the tolerant form carries.
TnComando ComandoBackup(const TnEntradas& e, const QString& chaves, const QString& banco,
                        const QString& backup);

// The same backup through the services manager of the database's own
// server (gerenciador: "server[/port]:service_mgr"): the server reads the
// database on its disk and streams the backup into fila; shown as written
// into backup, with the verbose report on the console (no -y: the server
// would write it where the user's report must not be).
TnComando ComandoBackupServico(const TnEntradas& e, const QString& gerenciador,
                               const QString& banco, const QString& fila, const QString& backup);

// A restore into novo with the page size chosen in the wizard; semIndices
// adds -I so that indexes that cannot be rebuilt stay deactivated. The
// report goes to relatorio, or beside novo when it is empty.
TnComando ComandoRestauracao(const TnEntradas& e, const QString& backup, const QString& novo,
                             bool semIndices, const QString& relatorio = {});

} // namespace tn::fendral
