#pragma once
// An FTP session (RFC 959) over libcurl with the fixed settings of the upload
// step: IPv4, binary transfers, no proxy, no read time-out. With UsarTLS the
// session requires explicit TLS (AUTH TLS, protected data connections) and a
// certificate that verifies; a server that refuses is an error, never a
// fall-back to plain text. Errors are TnErroCurl; a local file that cannot be
// opened is TnErroArquivoLocal, before anything is sent.

#include "shared/programa/TnErro.h"
#include "tornivo/core/entrega/TnCurl.h"
#include "tornivo/core/entrega/TnEnderecoServidor.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tn::tornivo {

class TnErroArquivoLocal : public TnErro {
public:
    using TnErro::TnErro;
};

struct TnConexaoFTP {
    TnEnderecoServidor Endereco;
    QString Usuario;
    QString Senha;
    bool ModoPassivo = true;
    bool UsarTLS = false;
    // File or folder of trusted certificates; empty means the system's store.
    QString CaminhoCA;
};

class TnClienteFTP {
public:
    explicit TnClienteFTP(TnConexaoFTP conexao);
    ~TnClienteFTP();

    // Connects and logs in.
    void Conectar();
    bool Conectado() const { return static_cast<bool>(FCurl); }
    // Closes the session (QUIT); harmless when not connected.
    void Desconectar();

    // Changes into each element in order, making it when the change fails.
    // doRaiz starts the walk at the server's root instead of the login folder.
    // The folder reached is where the following operations work.
    void EntrarPastas(const QStringList& elementos, bool doRaiz);

    // Bytes sent so far; returning false aborts the transfer.
    using Progresso = std::function<bool(qint64 enviados)>;

    // STOR from offset 0, replacing a remote file of that name.
    void Enviar(const QString& arquivoLocal, const QString& nomeRemoto, const Progresso& progresso);

    // SIZE of a remote file; -1 when the server does not tell.
    qint64 TamanhoRemoto(const QString& nomeRemoto);

    void Apagar(const QString& nomeRemoto);

    // Seconds allowed to open the connection (0: the library's default).
    void DefinirTempoConexao(long segundos) { FTempoConexao = segundos; }

private:
    TnCurl& Sessao();
    void Preparar(const QByteArray& caminhoUrl);

    TnConexaoFTP FConexao;
    std::unique_ptr<TnCurl> FCurl;
    QByteArray FPasta; // URL path of the current folder, ending in "/"
    long FTempoConexao = 0;
};

} // namespace tn::tornivo
