/*
 * Binds a libcurl handle to a known_hosts file and answers when libcurl asks about the host key a
 * server showed. Ligar stores the file, host and port and gives libcurl this object as callback
 * data; AoVerificar gets it back and forwards to Verificar, which decides and leaves the text of a
 * refusal in FRecusa. The object must stay alive, at the same address, for as long as the handle
 * may connect.
 */
#include "tornivo/core/entrega/TnHostsConhecidos.h"

#include "tornivo/core/entrega/LogEntrega.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace tn::tornivo {

namespace {

// How known_hosts names a host: a port other than 22 goes with brackets.
QString NomeNoArquivo(const QString& host, int porta) {
    // Port 2222 on "srv" gives "[srv]:2222", the form ssh-keygen -R needs to find the entry.
    return porta == 22 ? host : QStringLiteral("[%1]:%2").arg(host).arg(porta);
}

} // namespace

QString ImpressaoDigitalSSH(const QByteArray& chave) {
    QByteArray base64 = QCryptographicHash::hash(chave, QCryptographicHash::Sha256).toBase64();
    // A SHA-256 is 32 bytes, so its Base64 has 44 characters with one "=" at the end; 43 remain.
    while (base64.endsWith('=')) {
        base64.chop(1);
    }
    return QStringLiteral("SHA256:") + QString::fromLatin1(base64);
}

QString TipoChaveSSH(int tipo) {
    switch (tipo) {
    case CURLKHTYPE_RSA1:
    case CURLKHTYPE_RSA:
        return QStringLiteral("RSA");
    case CURLKHTYPE_DSS:
        return QStringLiteral("DSA");
    case CURLKHTYPE_ECDSA:
        return QStringLiteral("ECDSA");
    case CURLKHTYPE_ED25519:
        return QStringLiteral("ED25519");
    default:
        return QStringLiteral("desconhecido");
    }
}

void TnHostsConhecidos::Ligar(CURL* handle, const QString& arquivo, const QString& host,
                              int porta) {
    FArquivo = arquivo;
    // libcurl takes the path as bytes in the file system's encoding; FArquivo keeps the text for
    // the messages.
    FArquivoLocal = QFile::encodeName(arquivo);
    FHost = host;
    FPorta = porta;
    // A refusal from an earlier connection must not be reported for this one.
    FRecusa.clear();
    curl_easy_setopt(handle, CURLOPT_SSH_KNOWNHOSTS, FArquivoLocal.constData());
    curl_easy_setopt(handle, CURLOPT_SSH_KEYFUNCTION, &TnHostsConhecidos::AoVerificar);
    curl_easy_setopt(handle, CURLOPT_SSH_KEYDATA, this);
}

int TnHostsConhecidos::AoVerificar(CURL*, const curl_khkey*, const curl_khkey* encontrada,
                                   curl_khmatch resultado, void* eu) {
    return static_cast<TnHostsConhecidos*>(eu)->Verificar(encontrada, resultado);
}

int TnHostsConhecidos::Verificar(const curl_khkey* encontrada, curl_khmatch resultado) {
    if (resultado == CURLKHMATCH_OK) {
        return CURLKHSTAT_FINE;
    }
    // The question marks stay in the message when no key comes with the call.
    QString impressao = QStringLiteral("?");
    QString tipo = QStringLiteral("?");
    if (encontrada && encontrada->key) {
        // len 0: the library handed the key in Base64, zero-terminated.
        const QByteArray bruta =
            encontrada->len > 0
                ? QByteArray(encontrada->key, static_cast<qsizetype>(encontrada->len))
                : QByteArray::fromBase64(QByteArray(encontrada->key));
        impressao = ImpressaoDigitalSSH(bruta);
        tipo = TipoChaveSSH(encontrada->keytype);
    }
    const QString servidor = FHost + QLatin1Char(':') + QString::number(FPorta);
    const QString arquivo = QDir::toNativeSeparators(FArquivo);
    if (resultado == CURLKHMATCH_MISMATCH) {
        // The arg call with several strings replaces all places in one pass, so a "%" inside a
        // path or host is not expanded again. %5 is the known_hosts name, with brackets if needed,
        // while ssh-keyscan takes port and host apart (%6, %7).
        FRecusa = QStringLiteral(
                      "A chave do servidor %1 mudou: ele mostrou %2 (%3), que não é a guardada "
                      "em %4. Pode ser outro servidor se passando por ele; nada foi enviado. Se "
                      "o administrador trocou a chave, confira a nova impressão digital com ele, "
                      "remova a antiga com: ssh-keygen -R '%5' -f %4 e aceite a nova com: "
                      "ssh-keyscan -p %6 %7 >> %4")
                      .arg(servidor, impressao, tipo, arquivo, NomeNoArquivo(FHost, FPorta),
                           QString::number(FPorta), FHost);
    } else {
        // Every result other than a match or a mismatch ends here, so an unexpected one is refused
        // too.
        FRecusa = QStringLiteral("A chave do servidor %1 não é conhecida: ele mostrou %2 (%3), "
                                 "que não está em %4; nada foi enviado. Confira essa impressão "
                                 "digital com o administrador do servidor e, se for a mesma, "
                                 "aceite-a com: ssh-keyscan -p %5 %6 >> %4")
                      .arg(servidor, impressao, tipo, arquivo, QString::number(FPorta), FHost);
    }
    qCWarning(LogEntrega).noquote() << "SFTP:" << FRecusa;
    // This answer makes libcurl fail the connection and leave the known_hosts file as it is.
    return CURLKHSTAT_REJECT;
}

} // namespace tn::tornivo
