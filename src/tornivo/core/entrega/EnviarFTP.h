#pragma once
// Upload of a run's archives to one FTP server. Failures never stop the run:
// each becomes a line of the context's error report, beginning "FTP: ".
// The host's status line shows "FTP" once logged in and "FTP: " + the
// archive while it goes up, the progress bar its bytes; the context's cancel
// token breaks off the transfer under way.

#include "tornivo/core/entrega/TnClienteFTP.h"
#include "tornivo/core/etapa/TnContextoEtapa.h"
#include "tornivo/core/trabalho/TnTrabalho.h"

#include <QString>
#include <QStringList>

namespace tn::tornivo {

// The job's FTP page, as typed.
struct TnConfigFTP {
    QString Host;            // EditHost: name or address, optionally ":" + port (21)
    QString Diretorio;       // EditDiretorio: "/" or "\" separated; leading "/" is the root
    QString Usuario;         // EditUsuario
    QString Senha;           // EditSenhaServidor
    bool ModoPassivo = true; // CheckBoxModoPassivo
    bool UsarTLS = false;    // CheckBoxFtpTls: explicit TLS with a verified certificate
    // Trusted certificates (file or folder) for TLS; empty: the system's store.
    QString CaminhoCA;
    // EditMascara: with the first destination and this machine's name it
    // tells this job's temporary files on the server from any other's.
    QString Mascara;

    static TnConfigFTP DoTrabalho(const TnTrabalho& trabalho);
    // The session's settings (the host field split into host and port).
    TnConexaoFTP Conexao() const;
};

// Sends FDirDestino + name for every name, in order, into the configured folder
// (made when missing), replacing remote files of the same names. Each archive
// goes up under a temporary name (NomeTemporarioFTP), its size is confirmed
// (SIZE, else the MLST or LIST listing, else the transfer's own count, the
// status line saying which), and only then is it renamed to its name: a file
// under an archive's name on the server is always the whole archive. A failed
// upload adds "FTP: " + name + " " + message, reconnects (entering the folder
// again), removes its own temporary file and is tried once more (not after a
// server that stopped responding, nor after a refused rename). Nothing under
// any other name is ever removed. Temporaries of this job left by a process
// that no longer runs (killed during an upload) are removed on entering the
// folder. Errors of the connection, the login or the folder add "FTP: " +
// message and end the operation. Once cancelled, the archive under way is
// broken off and its temporary removed ("FTP: " + name + " Envio cancelado
// pelo usuário.") and no other is sent. config.Diretorio gets forward slashes
// once logged in, as the window shows it afterwards. Raises nothing.
void EnviarFTP(const QStringList& nomes, TnConfigFTP& config, TnContextoEtapa& contexto);

// What tells one job's uploads from another's: this machine's name, the
// job's first destination and its name mask, hashed (12 hex digits).
QString MarcaTrabalhoFTP(const QString& dirDestino, const QString& mascara);
// The remote name an archive goes up under: nome + ".tn" + marca + "p" + pid
// + "r" + 6 random letters or digits + ".parcial".
QString NomeTemporarioFTP(const QString& nome, const QString& marca, qint64 pid);
// True when nomeRemoto is a temporary name made with marca; *pid then holds
// the process that made it.
bool TemporarioFTPDaMarca(const QString& nomeRemoto, const QString& marca, qint64* pid);
// The name an older remote file is set aside under while a new one takes its
// name (on servers whose rename will not replace): as NomeTemporarioFTP, with
// ".anterior" in place of ".parcial", so that what a killed run set aside is
// never taken for a temporary and removed.
QString NomeAnteriorFTP(const QString& nome, const QString& marca, qint64 pid);
// True when nomeRemoto is such a name made with marca; *pid then holds the
// process that made it and *original the name the file was set aside from.
bool AnteriorFTPDaMarca(const QString& nomeRemoto, const QString& marca, qint64* pid,
                        QString* original);

// The folder field as the walk uses it: "\" becomes "/", empty elements are
// dropped; doRaiz tells whether it began with "/".
QStringList ElementosPastaFTP(const QString& diretorio, bool* doRaiz);

} // namespace tn::tornivo
