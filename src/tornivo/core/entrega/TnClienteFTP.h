#pragma once
// An FTP session (RFC 959) over libcurl with the fixed settings of the upload
// step: IPv4, binary transfers, no proxy, the waits of TnCurl. With UsarTLS the
// session requires explicit TLS (AUTH TLS, protected data connections) and a
// certificate that verifies; a server that refuses is an error, never a
// fall-back to plain text. Errors are TnErroCurl; a local file that cannot be
// opened is TnErroArquivoLocal, before anything is sent.

#include "shared/programa/TnErro.h"
#include "tornivo/core/entrega/TnArquivoEnvio.h"
#include "tornivo/core/entrega/TnCurl.h"
#include "tornivo/core/entrega/TnEnderecoServidor.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tn::tornivo {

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

    // STOR from offset 0, replacing a remote file of that name. Returns the
    // bytes the transfer itself counted as sent once the server took them.
    qint64 Enviar(const QString& arquivoLocal, const QString& nomeRemoto,
                  const Progresso& progresso);

    // Where the size of a remote file came from.
    enum class TnFonteTamanho { Size, Mlst, List, Nenhuma };
    struct TnTamanhoRemoto {
        qint64 Bytes = -1; // -1 when no source told
        TnFonteTamanho Fonte = TnFonteTamanho::Nenhuma;
    };

    // SIZE of a remote file; -1 when the server does not tell.
    qint64 TamanhoRemoto(const QString& nomeRemoto);
    // The size as the server tells it: SIZE (RFC 3659, not every server has
    // it), else the MLST facts, else the size column of a LIST line (Unix or
    // DOS style).
    TnTamanhoRemoto TamanhoPorQualquerMeio(const QString& nomeRemoto);

    // RNFR/RNTO in the current folder. Servers on Unix replace a file that
    // has the new name; some others refuse, which is an error here.
    void Renomear(const QString& de, const QString& para);

    void Apagar(const QString& nomeRemoto);

    // The names in the current folder (NLST).
    QStringList Listar();
    // The MLSD listing of the current folder (RFC 3659), one "facts; name"
    // line per entry, with the owner among the facts where the server has
    // one; TnErroCurl from a server without it.
    QByteArray ListarFatos();
    // The LIST listing of the current folder, in whatever form the server
    // gives it (the Unix long form, a DOS-style one, ...).
    QByteArray ListarLongo() { return Listagem(QStringLiteral("LIST")); }

    // Seconds allowed to open the connection (0: the library's default).
    void DefinirTempoConexao(long segundos) { FTempoConexao = segundos; }

private:
    TnCurl& Sessao();
    void Preparar(const QByteArray& caminhoUrl);
    // Sends the commands in order in the current folder; the server's reply
    // lines go to respostas when given. A refused command is TnErroCurl.
    void Comandos(const QStringList& comandos, QStringList* respostas = nullptr);
    // The data of a listing command (LIST, NLST) on the current folder.
    QByteArray Listagem(const QString& comando);

    TnConexaoFTP FConexao;
    std::unique_ptr<TnCurl> FCurl;
    QByteArray FPasta; // URL path of the current folder, ending in "/"
    long FTempoConexao = 0;
};

} // namespace tn::tornivo
