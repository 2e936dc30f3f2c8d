#pragma once
// One libcurl easy handle with the settings every delivery step shares and
// errors turned into Portuguese messages. Successive transfers on the same
// object reuse its connection, which is how one FTP or SMTP session spans
// several operations; destroying the object closes it (QUIT).

#include "shared/programa/TnErro.h"
#include "tornivo/core/entrega/TnDepuracaoCurl.h"

#include <QString>
#include <QStringList>

#include <curl/curl.h>

#include <cstdint>
#include <functional>

namespace tn::tornivo {

// The error family of the transfer library: server replies, sockets, logins,
// TLS. The delivery steps catch exactly this family for their per-file lines.
class TnErroCurl : public TnErro {
public:
    TnErroCurl(const QString& mensagem, int codigo) : TnErro(mensagem), FCodigo(codigo) {}
    int Codigo() const noexcept { return FCodigo; }

private:
    int FCodigo;
};

class TnCurl {
public:
    TnCurl();
    ~TnCurl();
    TnCurl(const TnCurl&) = delete;
    TnCurl& operator=(const TnCurl&) = delete;

    CURL* Handle() const { return FHandle; }

    // Clears every option of the previous transfer but keeps the live
    // connection, then applies the shared settings: IPv4, no proxy (not even
    // one from the environment), no signals, the error buffer, the progress hook.
    void Reiniciar();

    // Requires explicit TLS (AUTH TLS / STARTTLS) with the server's
    // certificate and name verified against caminhoCA (a file or a folder of
    // certificates; empty: the system's store). No fall-back to plain text.
    // TLS 1.2 at least; ateTLS12 also caps it at 1.2 (see the FTP client).
    void ExigirTLS(const QString& caminhoCA, bool ateTLS12 = false);

    // Runs the transfer; a failure throws TnErroCurl with a Portuguese text
    // followed by the library's detail. Every wait ends: opening the
    // connection may take TempoConexao() seconds; once open, a transfer that
    // moves fewer than 1 KiB within JanelaParada() seconds, or a reply that
    // takes longer, fails with CURLE_OPERATION_TIMEDOUT and "O servidor parou
    // de responder".
    void Executar();

    static long TempoConexao() { return 30; }
    // 120 seconds. The tests of stalled servers set TN_TESTE_JANELA_PARADA
    // (seconds) in the environment so as not to wait two minutes; it is read
    // at each transfer and meant for nothing else.
    static long JanelaParada();

    // Adds a text that must never show in a message (the login password, a
    // key's passphrase).
    void OcultarNasMensagens(const QString& segredo) { FSegredos.append(segredo); }

    // Called during transfers with the bytes sent so far and the bytes to
    // send (0 while unknown); returning false aborts the transfer (cancel).
    using Progresso = std::function<bool(qint64 enviados, qint64 total)>;
    void DefinirProgresso(Progresso progresso) { FProgresso = std::move(progresso); }

    QString MensagemErro(CURLcode codigo) const;

    // Removes the secret from a text coming from a server or the library.
    QString SemSegredo(QString texto) const;

private:
    static int AoProgredir(void* eu, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow);

    // Where the current transfer last passed a mark of 1 KiB moved.
    qint64 FBytesMarca = 0;
    std::int64_t FMsMarca = 0;
    std::int64_t FJanelaMs = 0;
    bool FParou = false;

    CURL* FHandle = nullptr;
    char FBufferErro[CURL_ERROR_SIZE] = {};
    QStringList FSegredos;
    Progresso FProgresso;
    TnDepuracaoCurl FDepuracao{*this};
};

// Percent encoding of one element of a URL path, so that blanks, "#", "?",
// "/" and "%" in a folder or file name reach the server as they are.
QByteArray CodificarElementoUrl(const QString& elemento);

} // namespace tn::tornivo
