#pragma once
// The local file of one upload: opened before anything is sent, read by the
// transfer library in big pieces, its own read failure told apart from the
// server's.

#include "shared/programa/TnErro.h"
#include "tornivo/core/entrega/TnCurl.h"

#include <QFile>
#include <QString>

#include <functional>

namespace tn::tornivo {

// The local file could not be opened: nothing reached the server.
class TnErroArquivoLocal : public TnErro {
public:
    using TnErro::TnErro;
};

class TnArquivoEnvio {
public:
    // TnErroArquivoLocal when the file cannot be opened.
    explicit TnArquivoEnvio(const QString& caminho);

    qint64 Tamanho() const { return FArquivo.size(); }

    // Runs the upload the handle of curl is prepared for, with this file as
    // its source and progresso told the bytes sent (false aborts); executar
    // performs it. A failure to read the file becomes a TnErroCurl saying
    // so. Returns the bytes the transfer counted as sent.
    qint64 Enviar(TnCurl& curl, const std::function<bool(qint64)>& progresso,
                  const std::function<void()>& executar);

private:
    static size_t Ler(char* destino, size_t tamanho, size_t quantos, void* dados);

    QString FCaminho;
    QFile FArquivo;
    bool FFalhou = false;
    QString FMotivo;
};

} // namespace tn::tornivo
