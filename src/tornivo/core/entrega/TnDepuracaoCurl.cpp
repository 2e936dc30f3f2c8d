/*
 * Turns libcurl's debug callbacks into lines of the delivery log. AoDepurar receives each piece,
 * Linhas splits and marks it, and Enviada hides credentials in sent lines before SemSegredo masks
 * registered secrets. FAutenticando carries the login state from one callback to the next, so
 * pieces must be handled in the order they arrive.
 */
#include "tornivo/core/entrega/TnDepuracaoCurl.h"

#include "tornivo/core/entrega/LogEntrega.h"
#include "tornivo/core/entrega/TnCurl.h"

namespace tn::tornivo {

namespace {
const QString kOculto = QStringLiteral("***");
}

void TnDepuracaoCurl::Ligar(CURL* handle) {
    // Looked up at each reset, so switching the category on or off takes effect with the next one.
    if (!LogEntrega().isDebugEnabled()) {
        return;
    }
    curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, &TnDepuracaoCurl::AoDepurar);
    curl_easy_setopt(handle, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
}

// Static because libcurl calls a plain function; the object comes back through eu, as set in
// Ligar.
int TnDepuracaoCurl::AoDepurar(CURL*, curl_infotype tipo, char* dados, size_t tamanho, void* eu) {
    const QStringList linhas = static_cast<TnDepuracaoCurl*>(eu)->Linhas(
        tipo, QByteArrayView(dados, static_cast<qsizetype>(tamanho)));
    for (const QString& linha : linhas) {
        qCDebug(LogEntrega).noquote() << linha;
    }
    return 0;
}

QStringList TnDepuracaoCurl::Linhas(curl_infotype tipo, QByteArrayView dados) {
    const char* marca = nullptr;
    switch (tipo) {
    case CURLINFO_TEXT:
        marca = "* ";
        break;
    case CURLINFO_HEADER_IN:
        marca = "< ";
        break;
    case CURLINFO_HEADER_OUT:
        marca = "> ";
        break;
    default:
        // Data: the archive itself, the message, TLS records.
        return {};
    }
    QStringList linhas;
    // One piece may hold several lines. Trimming drops the CR, and the empty rest after the last
    // line break is skipped.
    for (const QByteArray& bruta : QByteArray(dados.data(), dados.size()).split('\n')) {
        QString linha = QString::fromUtf8(bruta).trimmed();
        if (linha.isEmpty()) {
            continue;
        }
        // A 334 reply asks for the next part of the login and keeps the state; another reply, such
        // as 235 or 535, ends it.
        if (tipo == CURLINFO_HEADER_OUT) {
            linha = Enviada(linha);
        } else if (tipo == CURLINFO_HEADER_IN && !linha.startsWith(QLatin1String("334"))) {
            FAutenticando = false;
        }
        linhas.append(QLatin1String(marca) + FCurl.SemSegredo(linha));
    }
    return linhas;
}

QString TnDepuracaoCurl::Enviada(const QString& linha) {
    if (FAutenticando) {
        return kOculto;
    }
    // An HTTP request's signature (S3): not the secret, but a credential
    // for that request while its time is valid.
    if (linha.startsWith(QLatin1String("authorization:"), Qt::CaseInsensitive)) {
        // 14 is the length of "authorization:", so the name stays as sent and only the value is
        // hidden.
        return linha.left(14) + QLatin1Char(' ') + kOculto;
    }
    const QStringList partes = linha.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString comando = partes.value(0).toUpper();
    if (comando == QLatin1String("PASS")) {
        return QStringLiteral("PASS ") + kOculto;
    }
    if (comando == QLatin1String("AUTH")) {
        FAutenticando = true;
        // "AUTH LOGIN" has two parts and is shown whole; "AUTH PLAIN abc" has three and becomes
        // "AUTH PLAIN ***".
        return partes.size() > 2
                   ? partes[0] + QLatin1Char(' ') + partes[1] + QLatin1Char(' ') + kOculto
                   : linha;
    }
    return linha;
}

} // namespace tn::tornivo
