#pragma once
// The "Host (Nome ou IP)" fields of the delivery pages: a name or IPv4
// address, optionally followed by ":" and a port number.

#include <QString>

namespace tn::tornivo {

struct TnEnderecoServidor {
    QString Host;
    int Porta = 0;

    // scheme://host:port with the host in the form a URL needs.
    QByteArray Url(const char* esquema) const;
};

// Splits at the first ":"; the port is portaPadrao when the rest is empty or
// not a number. Throws TnErroCurl for an empty host, a host with characters
// that could change what the URL means, or a port outside 1 to 65535.
TnEnderecoServidor SepararHostPorta(const QString& texto, int portaPadrao);

} // namespace tn::tornivo
