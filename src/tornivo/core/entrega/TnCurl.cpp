/*
 * Wraps one libcurl easy handle for the delivery steps: Reiniciar applies the shared options, the
 * caller adds its own, and Executar runs the transfer and turns a failure into TnErroCurl.
 * Meanwhile libcurl calls AoProgredir, which shares the stall counters with Executar and passes
 * the progress on to the caller's function. A stall and a cancel stop the transfer through the
 * same return value, and FParou tells them apart afterwards. Messages about failed transfers go
 * through SemSegredo, which masks the registered secrets.
 */
#include "tornivo/core/entrega/TnCurl.h"

#include "shared/tempo/TnRelogio.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <mutex>

namespace tn::tornivo {

namespace {

// A transfer must move at least this much within the stall window.
constexpr qint64 BytesMinimosJanela = 1024;

// The library's global setup must precede the first handle. call_once keeps it to one run per
// process, even when several threads build a TnCurl at the same time.
void IniciarBiblioteca() {
    static std::once_flag uma;
    std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Gives only the general cause, so related codes share a text and unlisted ones get the default;
// MensagemErro appends the detail.
QString TextoDoCodigo(CURLcode codigo) {
    switch (codigo) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Servidor não encontrado");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Não foi possível conectar ao servidor");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("O servidor parou de responder");
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("Usuário ou senha recusados pelo servidor");
    case CURLE_REMOTE_ACCESS_DENIED:
        return QStringLiteral("Acesso negado pelo servidor");
    case CURLE_UPLOAD_FAILED:
        return QStringLiteral("O servidor recusou o arquivo");
    case CURLE_QUOTE_ERROR:
        return QStringLiteral("O servidor recusou o comando");
    case CURLE_SEND_ERROR:
        return QStringLiteral("Falha ao enviar ao servidor");
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return QStringLiteral("Falha ao receber do servidor");
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("Transferência incompleta");
    case CURLE_WEIRD_SERVER_REPLY:
        return QStringLiteral("Resposta inesperada do servidor");
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
        return QStringLiteral("Falha na conexão de dados em modo passivo");
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
        return QStringLiteral("Falha na conexão de dados em modo ativo");
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("O servidor não aceitou TLS");
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("O certificado do servidor não foi confirmado");
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("Falha na negociação TLS");
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("Não foi possível ler os certificados confiáveis");
    case CURLE_ABORTED_BY_CALLBACK:
        return QStringLiteral("Envio cancelado pelo usuário");
    case CURLE_READ_ERROR:
        return QStringLiteral("Não foi possível ler o arquivo local");
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("Endereço inválido");
    case CURLE_OUT_OF_MEMORY:
        return QStringLiteral("Memória insuficiente");
    default:
        return QStringLiteral("Falha na comunicação com o servidor");
    }
}

} // namespace

// When this throws, the destructor does not run, which is fine because there is no handle to
// release.
TnCurl::TnCurl() {
    IniciarBiblioteca();
    FHandle = curl_easy_init();
    if (!FHandle) {
        throw TnErroCurl(QStringLiteral("Não foi possível iniciar a biblioteca de transferência"),
                         CURLE_FAILED_INIT);
    }
    Reiniciar();
}

TnCurl::~TnCurl() {
    curl_easy_cleanup(FHandle);
}

// The reset also removes the error buffer, the progress hook and the debug function, so all of
// them are installed again here. The secrets and the progress function are members and survive.
void TnCurl::Reiniciar() {
    curl_easy_reset(FHandle);
    FBufferErro[0] = '\0';
    curl_easy_setopt(FHandle, CURLOPT_ERRORBUFFER, FBufferErro);
    // Keeps libcurl from using signals for its time-outs, which is unsuitable in a program with
    // threads.
    curl_easy_setopt(FHandle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(FHandle, CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_V4));
    curl_easy_setopt(FHandle, CURLOPT_PROXY, "");
    // An unattended run has nobody to press cancel: a server that stops
    // answering or reading must end the step, so the run still gets to its
    // summary, its alerts and its log line. The progress hook watches the
    // bytes; this covers the replies the hook may not see.
    curl_easy_setopt(FHandle, CURLOPT_CONNECTTIMEOUT, TempoConexao());
    curl_easy_setopt(FHandle, CURLOPT_SERVER_RESPONSE_TIMEOUT, JanelaParada());
    // Progress calls are off by default; without this the hook would never run and the stall
    // window would not be watched.
    curl_easy_setopt(FHandle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(FHandle, CURLOPT_XFERINFOFUNCTION, &TnCurl::AoProgredir);
    curl_easy_setopt(FHandle, CURLOPT_XFERINFODATA, this);
    FDepuracao.Ligar(FHandle);
}

// A value that is not a number, zero or a negative one falls back to 120.
long TnCurl::JanelaParada() {
    bool ok = false;
    const int teste = qEnvironmentVariableIntValue("TN_TESTE_JANELA_PARADA", &ok);
    return ok && teste > 0 ? static_cast<long>(teste) : 120L;
}

int TnCurl::AoProgredir(void* eu, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                        curl_off_t ulnow) {
    Q_UNUSED(dltotal);
    auto* self = static_cast<TnCurl*>(eu);
    // The library calls this at least once a second, also while it waits for
    // a reply or for room in the socket.
    const qint64 movidos = static_cast<qint64>(dlnow) + static_cast<qint64>(ulnow);
    const std::int64_t agora = TnRelogio::Ms();
    // The mark moves only after a full 1024 bytes, so a trickle does not restart the clock: with
    // the mark at 5000, a count of 6000 leaves it in place and 6024 moves it.
    if (movidos - self->FBytesMarca >= BytesMinimosJanela) {
        self->FBytesMarca = movidos;
        self->FMsMarca = agora;
    } else if (agora - self->FMsMarca > self->FJanelaMs) {
        // A nonzero return makes libcurl report CURLE_ABORTED_BY_CALLBACK, just as for a cancel;
        // the flag keeps the real reason for Executar.
        self->FParou = true;
        return 1;
    }
    if (self->FProgresso &&
        !self->FProgresso(static_cast<qint64>(ulnow), static_cast<qint64>(ultotal))) {
        return 1;
    }
    return 0;
}

void TnCurl::ExigirTLS(const QString& caminhoCA, bool ateTLS12) {
    curl_easy_setopt(FHandle, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    // The lowest and highest versions occupy separate bits of one value, hence the OR; adding 0
    // sets no explicit maximum.
    curl_easy_setopt(FHandle, CURLOPT_SSLVERSION,
                     static_cast<long>(CURL_SSLVERSION_TLSv1_2) |
                         (ateTLS12 ? static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2) : 0L));
    curl_easy_setopt(FHandle, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to match the host name; checking the issuer alone would
    // accept a valid certificate of another host.
    curl_easy_setopt(FHandle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caminhoCA.isEmpty()) {
        const QByteArray ca = QFile::encodeName(caminhoCA);
        // A folder and a file need different options. A path that does not exist is not a folder
        // and goes to CURLOPT_CAINFO.
        curl_easy_setopt(FHandle, QFileInfo(caminhoCA).isDir() ? CURLOPT_CAPATH : CURLOPT_CAINFO,
                         ca.constData());
    }
}

void TnCurl::Executar() {
    FBufferErro[0] = '\0';
    // The library counts bytes from zero for each transfer, so the mark restarts too. An old time
    // in FMsMarca could make the first progress call look like a stall.
    FBytesMarca = 0;
    FMsMarca = TnRelogio::Ms();
    FJanelaMs = JanelaParada() * 1000;
    FParou = false;
    const CURLcode codigo = curl_easy_perform(FHandle);
    // Tested before the code, which in a stall says the callback aborted and would be shown as a
    // cancel by the user.
    if (FParou) {
        throw TnErroCurl(
            SemSegredo(QStringLiteral("O servidor parou de responder (menos de %1 bytes em %2 s)")
                           .arg(BytesMinimosJanela)
                           .arg(JanelaParada())),
            CURLE_OPERATION_TIMEDOUT);
    }
    if (codigo != CURLE_OK) {
        throw TnErroCurl(MensagemErro(codigo), codigo);
    }
}

QString TnCurl::MensagemErro(CURLcode codigo) const {
    // The buffer holds the specific detail, often the server's reply; the library's generic text
    // stands in when it is empty.
    QString detalhe = QString::fromUtf8(FBufferErro).trimmed();
    if (detalhe.isEmpty()) {
        detalhe = QString::fromUtf8(curl_easy_strerror(codigo));
    }
    QString texto = TextoDoCodigo(codigo);
    // The same code covers a connection that never opened and a server that
    // went silent once it had.
    if (codigo == CURLE_OPERATION_TIMEDOUT && detalhe.contains(QLatin1String("onnect")) &&
        !detalhe.contains(QLatin1String("response"))) {
        texto = QStringLiteral("Tempo esgotado ao conectar ao servidor");
    }
    return SemSegredo(texto + QStringLiteral(" (") + detalhe + QLatin1Char(')'));
}

QString TnCurl::SemSegredo(QString texto) const {
    // Very short secrets would turn every message into asterisks; the library
    // never quotes the password, this only guards against servers echoing it.
    for (const QString& segredo : FSegredos) {
        if (segredo.size() >= 3) {
            texto.replace(segredo, QStringLiteral("***"));
        }
    }
    return texto;
}

// Takes one element, never a whole path, because the slash is encoded too: "a/b c" becomes
// "a%2Fb%20c".
QByteArray CodificarElementoUrl(const QString& elemento) {
    return QUrl::toPercentEncoding(elemento);
}

} // namespace tn::tornivo
