#pragma once
// Mailing of a run's archives, one call of EnviarEmailDireto per archive
// (each over its own connection). Failures never stop the run: each failed
// archive becomes a line of the context's error report, beginning "Email: ".
// The host's status line shows "Email" and then "Email: " + each archive,
// the progress bar the bytes of each message; the context's cancel token
// breaks off the message under way and nothing more is sent.

#include "tornivo/core/etapa/TnContextoEtapa.h"
#include "tornivo/core/trabalho/TnTrabalho.h"

#include <QString>
#include <QStringList>

namespace tn::tornivo {

// The job's e-mail page, as typed.
struct TnConfigEmail {
    QString Host;         // EditEmailHost: name or address, optionally ":" + port (25)
    QString Usuario;      // EditEmailUsuario; empty: no authentication
    QString Senha;        // EditEmailSenha
    QString Emails;       // EditEmails: addresses separated by ";"
    QString DividirAnexo; // EditDivdirAnexo: split size in bytes as typed
    bool UsarTLS = false; // CheckBoxEmailTls: STARTTLS with a verified certificate
    QString CaminhoCA;    // trusted certificates for TLS; empty: the system's store
    // The running program's file name without extension, first word of every
    // subject; empty: taken from the running executable.
    QString NomePrograma;

    static TnConfigEmail DoTrabalho(const TnTrabalho& trabalho);
};

// What the body tells about the job. Memo texts are their lines as typed.
struct TnCorpoEmail {
    QString BasesComoTexto; // every database row without password, each + CR LF
    QStringList Fontes;     // MemoBackup
    QStringList Exclusoes;  // exclusion memo
    QStringList Destinos;   // EditDestino

    // The job's rows, memos and the destination lines the run used.
    static TnCorpoEmail DoTrabalho(const TnTrabalho& trabalho, const QStringList& destinos);
};

// Rows, then "\r\n\r\n" before each memo; each memo line ending in CR LF.
QString MontarCorpoEmail(const TnCorpoEmail& corpo);

// The split size field as a number; 0 when it is not a 32-bit integer.
qint32 ValorDividirAnexo(const QString& texto);

// Mails FDirDestino + name for every name, in order, to every address of
// config.Emails, the first one being the sender. Raises nothing.
void EnviarEmail(const QStringList& nomes, const TnConfigEmail& config, const TnCorpoEmail& corpo,
                 TnContextoEtapa& contexto);

} // namespace tn::tornivo
