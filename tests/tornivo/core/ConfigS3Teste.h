#pragma once
// S3 settings for a test server's bucket "backups" (path-style, its key pair)
// under a prefix; the server is any fixture with Endpoint, Chave, Segredo.

#include "tornivo/core/entrega/EnviarS3.h"

namespace tnt {

template <class Servidor>
tn::tornivo::TnConfigS3 ConfigS3(const Servidor& servidor, const QString& prefixo) {
    tn::tornivo::TnConfigS3 config;
    config.Endpoint = servidor.Endpoint();
    config.Bucket = QStringLiteral("backups");
    config.Prefixo = prefixo;
    config.Chave = servidor.Chave();
    config.Segredo = servidor.Segredo();
    config.EstiloCaminho = true;
    return config;
}

} // namespace tnt
