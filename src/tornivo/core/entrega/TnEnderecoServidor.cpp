/*
 * Turns a typed host field into a checked host and port, and those into the start of a URL.
 * SepararHostPorta does all the checking, and Url joins the fields as they stand.
 */
#include "tornivo/core/entrega/TnEnderecoServidor.h"

#include "shared/texto/Texto.h"
#include "tornivo/core/entrega/TnCurl.h"

#include <QUrl>

namespace tn::tornivo {

TnEnderecoServidor SepararHostPorta(const QString& texto, int portaPadrao) {
    QString resto = texto;
    TnEnderecoServidor endereco;
    endereco.Host = CortarToken(resto, QStringLiteral(":")).trimmed();
    bool ok = false;
    // With a default of 21, "srv:2121" gives 2121 and "srv:abc" gives 21, but "srv:70000" is a
    // number and so is refused below instead of falling back.
    const int porta = resto.trimmed().toInt(&ok);
    endereco.Porta = ok ? porta : portaPadrao;

    if (endereco.Host.isEmpty()) {
        throw TnErroCurl(QStringLiteral("Host não informado"), CURLE_URL_MALFORMAT);
    }
    // Only what a host name or IPv4 address can hold reaches the URL: "/",
    // "@", "?" or blanks would point the transfer somewhere else.
    const QString ace = QString::fromLatin1(QUrl::toAce(endereco.Host));
    bool valido = !ace.isEmpty();
    for (const QChar c : ace) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') ||
              c == QLatin1Char('_'))) {
            valido = false;
        }
    }
    if (!valido) {
        throw TnErroCurl(QStringLiteral("Host inválido: %1").arg(endereco.Host),
                         CURLE_URL_MALFORMAT);
    }
    // The ASCII form replaces the typed one, so the toLatin1 in Url loses nothing of an accented
    // name.
    endereco.Host = ace;
    if (endereco.Porta < 1 || endereco.Porta > 65535) {
        throw TnErroCurl(QStringLiteral("Porta inválida: %1").arg(endereco.Porta),
                         CURLE_URL_MALFORMAT);
    }
    return endereco;
}

QByteArray TnEnderecoServidor::Url(const char* esquema) const {
    return QByteArray(esquema) + "://" + Host.toLatin1() + ':' + QByteArray::number(Porta);
}

} // namespace tn::tornivo
