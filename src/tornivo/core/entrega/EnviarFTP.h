#pragma once
// Upload of a run's archives to one FTP server. Failures never stop the run:
// each becomes a line of the context's error report, beginning "FTP: ".
// The host's status line shows "FTP" once logged in and "FTP: " + the
// archive while it goes up, the progress bar its bytes; the context's cancel
// token breaks off the transfer under way.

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

    static TnConfigFTP DoTrabalho(const TnTrabalho& trabalho);
};

// Sends FDirDestino + name for every name, in order, into the configured folder
// (made when missing), replacing remote files of the same names. Every upload
// is checked by the remote size. A failed upload adds "FTP: " + name + " " +
// message, reconnects (entering the folder again) and is tried once more.
// Errors of the connection, the login or the folder add "FTP: " + message and
// end the operation. Once cancelled, the archive under way is broken off
// and removed from the server ("FTP: " + name + " Envio cancelado pelo
// usuário.") and no other is sent. config.Diretorio gets forward slashes
// once logged in, as the window shows it afterwards. Raises nothing.
void EnviarFTP(const QStringList& nomes, TnConfigFTP& config, TnContextoEtapa& contexto);

// The folder field as the walk uses it: "\" becomes "/", empty elements are
// dropped; doRaiz tells whether it began with "/".
QStringList ElementosPastaFTP(const QString& diretorio, bool* doRaiz);

} // namespace tn::tornivo
