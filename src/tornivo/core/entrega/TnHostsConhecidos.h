#pragma once
// The check of an SSH server's host key against a known_hosts file, as the
// transfer library asks for it during the connection. Only a key the file
// holds for that host and port is accepted; an unknown or a changed key is
// refused and remembered, so the failure can say which key the server showed
// (its SHA256 fingerprint, as ssh-keygen -lf shows it) and what to do. The
// file is only read, never written.

#include <QByteArray>
#include <QString>

#include <curl/curl.h>

namespace tn::tornivo {

class TnHostsConhecidos {
public:
    // Turns the check on for the next transfer of the handle.
    void Ligar(CURL* handle, const QString& arquivo, const QString& host, int porta);
    // The message of a key refused since Ligar; empty when none was.
    const QString& Recusa() const { return FRecusa; }

    // The answer to one key the server showed; also builds the message.
    int Verificar(const curl_khkey* encontrada, curl_khmatch resultado);

private:
    static int AoVerificar(CURL*, const curl_khkey* conhecida, const curl_khkey* encontrada,
                           curl_khmatch resultado, void* eu);

    QString FArquivo;
    QByteArray FArquivoLocal;
    QString FHost;
    int FPorta = 22;
    QString FRecusa;
};

// "SHA256:" + the unpadded Base64 of the SHA-256 of the key's wire form.
QString ImpressaoDigitalSSH(const QByteArray& chave);
// The key's kind as ssh-keygen names it ("ED25519", "RSA", "ECDSA").
QString TipoChaveSSH(int tipo);

} // namespace tn::tornivo
