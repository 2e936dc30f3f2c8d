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

} // namespace tn::tornivo
