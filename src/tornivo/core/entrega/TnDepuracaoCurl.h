#pragma once
// The transfer library's own account of a session (its notes, the commands
// it sends, the replies it receives) as debug lines of "tornivo.entrega",
// for a user who asks to see what an upload or a message did. What would
// give the login away never reaches a line: the argument of PASS, the initial
// response of AUTH, every line the client sends while an SMTP login is under
// way, an HTTP Authorization header, and the password (or secret key)
// wherever else it shows. File contents and message
// bodies are not logged.

#include <QByteArrayView>
#include <QStringList>

#include <curl/curl.h>

namespace tn::tornivo {

class TnCurl;

class TnDepuracaoCurl {
public:
    // curl's SemSegredo masks the password in every line.
    explicit TnDepuracaoCurl(const TnCurl& curl) : FCurl(curl) {}

    // Turns the account on for the handle while the category's debug lines
    // are on; again after every reset of the handle.
    void Ligar(CURL* handle);

    // The lines to log for one piece of the account, in order; none for a
    // piece that is not logged.
    QStringList Linhas(curl_infotype tipo, QByteArrayView dados);

private:
    static int AoDepurar(CURL*, curl_infotype tipo, char* dados, size_t tamanho, void* eu);
    QString Enviada(const QString& linha);

    const TnCurl& FCurl;
    // Between an AUTH command and the reply that ends the exchange (any but
    // 334), every line the client sends is a credential.
    bool FAutenticando = false;
};

} // namespace tn::tornivo
