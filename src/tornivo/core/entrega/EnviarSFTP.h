#pragma once
// Upload of a run's archives to one SFTP server. Failures never stop the
// run: each becomes a line of the context's error report, beginning "SFTP: ".
// The host's status line shows "SFTP" once logged in and "SFTP: " + the
// archive while it goes up, the progress bar its bytes; the context's cancel
// token breaks off the transfer under way.

#include "tornivo/core/entrega/TnClienteSFTP.h"
#include "tornivo/core/etapa/TnContextoEtapa.h"
#include "tornivo/core/trabalho/TnTrabalho.h"

#include <QString>
#include <QStringList>

namespace tn::tornivo {

// The job's SFTP page, as typed.
struct TnConfigSFTP {
    QString Host;       // EditSftpHost: name or address
    QString Porta;      // EditSftpPorta: empty is 22
    QString Diretorio;  // EditSftpDiretorio: "/" or "\" separated; leading "/" is the root
    QString Usuario;    // EditSftpUsuario
    QString Senha;      // EditSftpSenha: the login, when no key file is given
    QString Chave;      // EditSftpChave: private key file
    QString SenhaChave; // EditSftpSenhaChave: its passphrase
    // EditMascara: with the first destination and this machine's name it
    // tells this job's temporary files on the server from any other's.
    QString Mascara;
    // Empty: ~/.ssh/known_hosts of the user running.
    QString HostsConhecidos;

    static TnConfigSFTP DoTrabalho(const TnTrabalho& trabalho);
};

// The session the page describes, in its folder; TnErroCurl for a host or a
// port that cannot be used.
TnClienteSFTP ClienteSFTP(const TnConfigSFTP& config);

// Sends FDirDestino + name for every name, in order, into the configured
// folder (made when missing, private), replacing remote files of the same
// names. Each archive goes up under a temporary name of this job
// (NomeTemporarioFTP), its size on the server is confirmed, and only then is
// it renamed to its name (an older file of that name is first renamed
// aside and removed once the new one is in place): a file under an
// archive's name is always a whole archive. A failed upload adds "SFTP: " +
// name + " " + message, reconnects, removes its own temporary file and is
// tried once more (not after a server that stopped responding). Temporaries
// of this job left by a process that no longer runs are removed on entering
// the folder; nothing under any other name is removed. Errors of the
// connection, the host key, the login or the folder add "SFTP: " + message
// and end the operation. Once cancelled, the archive under way is broken off
// and its temporary removed, and no other is sent. Raises nothing.
void EnviarSFTP(const QStringList& nomes, const TnConfigSFTP& config, TnContextoEtapa& contexto);

} // namespace tn::tornivo
