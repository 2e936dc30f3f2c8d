#pragma once
// The gbak runs of the dump and of the restore. The database goes to gbak
// as one argument (a path with blanks stays whole) and the login through
// the environment, never on the argument vector; the text shown to the user
// carries the login switches with the password masked.

#include "shared/processo/TnComando.h"
#include "tornivo/core/dump/TnArquivosDump.h"
#include "tornivo/core/dump/TnLoginFirebird.h"

namespace tn::tornivo {

// gbak -Backup -z <database> <dump> -v -y <dump>.log
TnComando ComandoBackup(const TnDadosBase& base, const TnArquivosDump& arquivos,
                        const TnLoginFirebird& login);

// gbak -c -v <dump> <database> -y <restore log>
TnComando ComandoRestore(const TnDadosBase& base, const QString& dump, const QString& log,
                         const TnLoginFirebird& login);

// The same two through the services manager of the row's server, which
// reads and writes arquivo and the database itself; the row's path (or
// alias) as the server knows it. No "-y": the server would write the report
// where the user's report must not be, so it comes back on the console.
// gbak -Backup -z -se <server>[/<port>]:service_mgr <database> <arquivo> -v
TnComando ComandoBackupServico(const TnDadosBase& base, const QString& arquivo,
                               const TnLoginFirebird& login);
// gbak -c -v -se <server>[/<port>]:service_mgr <arquivo> <database>
TnComando ComandoRestoreServico(const TnDadosBase& base, const QString& arquivo,
                                const TnLoginFirebird& login);

// "<server>[/<port>]:service_mgr"
QString GerenciadorServicos(const TnDadosBase& base);

} // namespace tn::tornivo
