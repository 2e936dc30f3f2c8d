#pragma once
// gbak through the services manager of a Firebird server on this machine.
// Over the wire protocol every page of the database passes through the
// client; through the services manager the server reads and writes the
// database on its own disk, several times faster.
//
// The server runs under its own account, so it never touches the user's
// folders: the dump streams out of the server through a named pipe in a
// folder of the run shared with the server's group (no other user may reach
// it) and this process writes the dump file itself, owned by the user; a
// restore reads a copy of the dump made in such a folder. gbak's verbose
// report comes back on the console and goes into the report file the
// command of always would write.
//
// The password reaches gbak through its environment, never the argument
// vector. A cancel closes the pipe, or empties the copy the server reads,
// so the server's work ends at once; nothing partial is kept.

#include "tornivo/core/dump/TnArquivosDump.h"
#include "tornivo/core/dump/TnLoginFirebird.h"
#include "tornivo/core/trabalho/TnDadosBase.h"

#include <QString>

namespace tn::tornivo {

class TnExecucaoGbak;

// The outcome of one try through the services manager.
struct TnTentativaServico {
    // The form could not be used, or the server's work failed: the caller
    // runs the command of always instead, which decides the row's outcome.
    bool Recusada = false;
    // Why, in the user's language, for the run's report.
    QString Motivo;
    // gbak's exit code when not refused (1223 or gbak's own after a cancel).
    int Codigo = 0;
};

class TnServicoGbak {
public:
    // The row names a server (it is no local file) and that server is this
    // machine.
    static bool ServeAqui(const TnDadosBase& base);

    // Dumps the row into arquivos.Dump with gbak's report in arquivos.Log
    // (which must not exist). A refusal leaves neither file behind.
    static TnTentativaServico Backup(TnExecucaoGbak& execucao, const TnDadosBase& base,
                                     const TnArquivosDump& arquivos, const TnLoginFirebird& login);

    // Restores dump into the row's database (which must not exist), gbak's
    // report in log (which must not exist). A refusal removes what the
    // server left at the database's path, when that is a file of this
    // machine that was not there before, and the report.
    static TnTentativaServico Restore(TnExecucaoGbak& execucao, const TnDadosBase& base,
                                      const QString& dump, const QString& log,
                                      const TnLoginFirebird& login);
};

} // namespace tn::tornivo
