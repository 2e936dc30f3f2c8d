#pragma once
// Upload of a run's archives to one FTP server. Failures never stop the run:
// each becomes a line of the run's error text, beginning "FTP: ".

#include "tornivo/core/entrega/TnEventosEntrega.h"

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
};

// Sends dirDestino + name for every name, in order, into the configured folder
// (made when missing), replacing remote files of the same names. Every upload
// is checked by the remote size. A failed upload adds "FTP: " + name + " " +
// message, reconnects (entering the folder again) and is tried once more.
// Errors of the connection, the login or the folder add "FTP: " + message and
// end the operation. config.Diretorio gets forward slashes, as the window
// shows it afterwards. Raises nothing.
void EnviarFTP(const QStringList& nomes, const QString& dirDestino, TnConfigFTP& config,
               QString& FErro, const TnEventosEntrega& eventos = {});

// The folder field as the walk uses it: "\" becomes "/", empty elements are
// dropped; doRaiz tells whether it began with "/".
QStringList ElementosPastaFTP(const QString& diretorio, bool* doRaiz);

} // namespace tn::tornivo
