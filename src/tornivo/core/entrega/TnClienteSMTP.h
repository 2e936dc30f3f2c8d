#pragma once
// An SMTP session (RFC 5321) over libcurl: greeting and EHLO on the first
// message, AUTH LOGIN when a user is set, then one MIME message (RFC 2045 to
// 2049) per call over the same connection. No read time-out. With UsarTLS
// the session requires STARTTLS and a certificate that verifies; a server
// that refuses is an error, never a fall-back to plain text. Errors are
// TnErroCurl; an attachment that cannot be opened is TnErroCurl too, raised
// before the message is started.

#include "tornivo/core/entrega/TnCurl.h"
#include "tornivo/core/entrega/TnEnderecoEmail.h"
#include "tornivo/core/entrega/TnEnderecoServidor.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace tn::tornivo {

struct TnConexaoSMTP {
    TnEnderecoServidor Endereco;
    QString Usuario; // empty: no authentication
    QString Senha;
    bool UsarTLS = false;
    QString CaminhoCA;
    QString Dominio; // name given in EHLO; empty: this machine's name
};

struct TnMensagemSMTP {
    TnEnderecoEmail Remetente;
    QList<TnEnderecoEmail> Para;
    QList<TnEnderecoEmail> Copia;
    QList<TnEnderecoEmail> CopiaOculta; // envelope only, never a header
    QList<TnEnderecoEmail> ResponderPara;
    QString Assunto;
    QString Corpo;        // lines ending in CR LF
    QString TipoConteudo; // of the text part, "text/plain" when empty
    QStringList Anexos;   // files, sent as application/octet-stream
};

class TnClienteSMTP {
public:
    explicit TnClienteSMTP(TnConexaoSMTP conexao);
    ~TnClienteSMTP();

    // Sends one message; the first call opens the session.
    void Enviar(const TnMensagemSMTP& mensagem, const TnCurl::Progresso& progresso = {});

    // Closes the session (QUIT); harmless when none is open.
    void Desconectar();

private:
    TnConexaoSMTP FConexao;
    std::unique_ptr<TnCurl> FCurl;
};

// This machine's name as EHLO may carry it ("localhost" when it has none
// that fits).
QString DominioLocal();

} // namespace tn::tornivo
