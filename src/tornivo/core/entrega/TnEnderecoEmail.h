#pragma once
// Address lists as users type them in "Emails": addresses separated by ";"
// or ",", each either bare (a@b) or with a name (Fulano <a@b>). Addresses go
// into SMTP commands and headers, so anything that could end a line or a
// command is refused instead of passed on.

#include <QList>
#include <QString>

namespace tn::tornivo {

struct TnEnderecoEmail {
    QString Nome;     // display name, may be empty
    QString Endereco; // local@domain

    // The address as a header shows it, the name encoded when not ASCII.
    QByteArray ParaCabecalho() const;
};

// Parses a list; empty elements are skipped. Throws TnErroCurl naming the
// element that is not a usable address.
QList<TnEnderecoEmail> LerEnderecos(const QString& texto);

// A header value: line breaks removed, RFC 2047 encoded words when the text
// is not plain ASCII.
QByteArray CodificarCabecalho(const QString& texto);

} // namespace tn::tornivo
