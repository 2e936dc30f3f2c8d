#pragma once
// A run's FTP and S3 pages filled for the test servers, as the run tests of
// delivery and retention both need them.

#include "fixtures/ServidorFTP.h"
#include "fixtures/ServidorS3.h"
#include "tornivo/core/trabalho/TnTrabalho.h"

namespace tnt {

// Ticks the FTP page (passive mode) and logs in to the server's account;
// the archives go to pasta under its root.
inline void PreencherFTP(tn::tornivo::TnTrabalho& t, const TServidorFTP& servidor,
                         const QString& pasta) {
    t.CheckBoxCopiarServidor = true;
    t.CheckBoxModoPassivo = true;
    t.EditHost = servidor.Host();
    t.EditUsuario = servidor.Usuario();
    t.EditSenhaServidor = servidor.Senha();
    t.EditDiretorio = pasta;
}

// Ticks the S3 page for the bucket "backups" (path-style) under prefixo.
inline void PreencherS3(tn::tornivo::TnTrabalho& t, const TServidorS3& servidor,
                        const QString& prefixo) {
    t.CheckBoxCopiarS3 = true;
    t.EditS3Endpoint = servidor.Endpoint();
    t.EditS3Bucket = QStringLiteral("backups");
    t.EditS3Prefixo = prefixo;
    t.EditS3Chave = servidor.Chave();
    t.EditS3Segredo = servidor.Segredo();
    t.CheckBoxS3EstiloCaminho = true;
}

} // namespace tnt
