/*
 * Feeds one local file to a libcurl upload and tells a failed disk read apart from a failed
 * transfer. The constructor opens the file, so one that cannot be opened throws before curl is
 * touched. Enviar then points the read callback at this object and runs the caller's executar; a
 * read error noted by Ler on the way replaces the general transfer error afterwards.
 */
#include "tornivo/core/entrega/TnArquivoEnvio.h"

#include <QDir>

namespace tn::tornivo {

namespace {

// Big reads keep the per-call overhead of the library small on fast links;
// libssh2 also keeps several writes of one piece in flight.
constexpr long TamanhoBufferEnvio = 2 * 1024 * 1024;

} // namespace

TnArquivoEnvio::TnArquivoEnvio(const QString& caminho) : FCaminho(caminho), FArquivo(caminho) {
    if (!FArquivo.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        throw TnErroArquivoLocal(
            QStringLiteral("Não foi possível abrir o arquivo %1: %2")
                .arg(QDir::toNativeSeparators(caminho), FArquivo.errorString()));
    }
}

size_t TnArquivoEnvio::Ler(char* destino, size_t tamanho, size_t quantos, void* dados) {
    auto* eu = static_cast<TnArquivoEnvio*>(dados);
    const qint64 n = eu->FArquivo.read(destino, static_cast<qint64>(tamanho * quantos));
    if (n < 0) {
        eu->FFalhou = true;
        eu->FMotivo = eu->FArquivo.errorString();
        // Aborting makes libcurl end the transfer with an error; Enviar then finds FFalhou set and
        // reports FMotivo.
        return CURL_READFUNC_ABORT;
    }
    // At the end of the file this is 0, which libcurl takes as the end of the data.
    return static_cast<size_t>(n);
}

qint64 TnArquivoEnvio::Enviar(TnCurl& curl, const std::function<bool(qint64)>& progresso,
                              const std::function<void()>& executar) {
    CURL* h = curl.Handle();
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(FArquivo.size()));
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &TnArquivoEnvio::Ler);
    curl_easy_setopt(h, CURLOPT_READDATA, this);
    curl_easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, TamanhoBufferEnvio);
    if (progresso) {
        curl.DefinirProgresso(
            [&progresso](qint64 enviados, qint64) { return progresso(enviados); });
    }
    try {
        executar();
    } catch (const TnErroCurl&) {
        // The stored callback refers to the caller's progresso, so it is removed before the error
        // leaves.
        curl.DefinirProgresso({});
        if (FFalhou) {
            throw TnErroCurl(QStringLiteral("Não foi possível ler o arquivo %1: %2")
                                 .arg(QDir::toNativeSeparators(FCaminho), FMotivo),
                             CURLE_READ_ERROR);
        }
        throw;
    }
    curl.DefinirProgresso({});
    curl_off_t enviados = 0;
    curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &enviados);
    return static_cast<qint64>(enviados);
}

} // namespace tn::tornivo
