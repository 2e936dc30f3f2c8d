#pragma once
// A backup job as values: every field of the main window and its database
// rows. The window fills one from its controls when a run starts and when it
// saves; the run and the unattended start without a display use it alone.
//
// Multi-line fields hold their lines joined by "\n" (the settings file stores
// them with its own line-break marker).

#include "tornivo/core/trabalho/TnCampo.h"
#include "tornivo/core/trabalho/TnDadosBase.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace tn::tornivo {

struct TnTrabalho {
    // In the order the window declares its controls: the settings file is
    // written in this order.
    QString MemoLinhaComando;
    QString MemoBackup;
    QString MemoExclusao;
    QString EditDestino;
    QString EditMascara;
    bool CheckBoxDelLocal = false;
    // Retention after a run without errors, in every destination folder and
    // on the servers: "Manter os últimos N backups", "Manter backups dos
    // últimos N dias". Empty (and a settings file without the keys): every
    // backup is kept.
    QString EditManterUltimos;
    QString EditManterDias;
    QString EditSenhaZip;
    bool CheckBoxHibernar = false;
    bool CheckBoxUsar7Zip = false;
    int PageControl1 = 1;
    bool CheckBoxCopiarServidor = false;
    QString EditSenhaServidor;
    QString EditUsuario;
    QString EditHost;
    QString EditDiretorio;
    bool CheckBoxModoPassivo = false;
    bool CheckBoxFtpTls = false;
    // "Copiar p/ Servidor SFTP": a private key file (EditSftpChave, with its
    // passphrase) or else the password logs in.
    bool CheckBoxCopiarSftp = false;
    QString EditSftpHost;
    QString EditSftpPorta;
    QString EditSftpDiretorio;
    QString EditSftpUsuario;
    QString EditSftpSenha;
    QString EditSftpChave;
    QString EditSftpSenhaChave;
    bool CheckBoxEnviarEmail = false;
    QString EditEmailSenha;
    QString EditEmailUsuario;
    QString EditEmailHost;
    QString EditEmails;
    QString EditDivdirAnexo;
    bool CheckBoxEmailTls = false;
    bool CheckBoxRestore = false;
    // Each dump restored into a scratch database and checked (ticked for new
    // jobs; a settings file without the key reads as unticked).
    bool CheckBoxTestarRestauracao = false;
    // Alerts of a run that failed: by e-mail ("Avisar falhas para", else
    // EditEmails), in the system journal, on the desktop, and as a notice
    // in the business database.
    bool CheckBoxAvisarEmail = false;
    QString EditAvisarFalhas;
    bool CheckBoxAvisarDiario = true;
    bool CheckBoxAvisarDesktop = true;
    bool CheckBoxAvisarBase = true;
    // "Copiar p/ S3": an S3-compatible bucket; the secret key is stored
    // encrypted like the passwords.
    bool CheckBoxCopiarS3 = false;
    QString EditS3Endpoint;
    QString EditS3Regiao;
    QString EditS3Bucket;
    QString EditS3Prefixo;
    QString EditS3Chave;
    QString EditS3Segredo;
    bool CheckBoxS3EstiloCaminho = false;

    // The database rows in the order they were added.
    QList<TnDadosBase> Bases;

    // The job of a window that was just opened, before any settings file:
    // the usual folders, the default name mask, no database rows yet.
    static TnTrabalho Padrao();

    // The stored fields of the record, in declaration order.
    static const std::vector<TnCampo<TnTrabalho>>& Campos();

    bool operator==(const TnTrabalho&) const = default;
};

// The rows of the database record's table.
const std::vector<TnCampo<TnDadosBase>>& CamposBase();

// The lines of a multi-line field as a list editor shows them: a final line
// break ends the last line rather than starting an empty one.
QStringList LinhasDoTexto(const QString& texto);

} // namespace tn::tornivo
