#pragma once
// An SFTP session over libcurl (libssh2) with the settings of the delivery
// steps (TnCurl). The server's host key must be in the known_hosts file of
// the user running: an unknown or changed key ends the connection before the
// login, with a message naming the key's fingerprint; nothing is ever written
// to that file. The login is by private key file (with its passphrase, when
// it has one) or by password, never by an agent. Files and folders made are
// private (0600, 0700). Errors are TnErroCurl; a local file that cannot be
// opened is TnErroArquivoLocal, before anything is sent.

#include "tornivo/core/entrega/ListagemLonga.h"
#include "tornivo/core/entrega/TnClienteFTP.h"
#include "tornivo/core/entrega/TnCurl.h"
#include "tornivo/core/entrega/TnEnderecoServidor.h"
#include "tornivo/core/entrega/TnHostsConhecidos.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tn::tornivo {

struct TnConexaoSFTP {
    TnEnderecoServidor Endereco;
    QString Usuario;
    QString Senha;      // the login password, used when Chave is empty
    QString Chave;      // private key file
    QString SenhaChave; // its passphrase; empty: none
    // Empty: ~/.ssh/known_hosts of the user running.
    QString HostsConhecidos;
};

class TnClienteSFTP {
public:
    // pasta: the folder the session works in, as elements; doRaiz: from the
    // server's root, else from the login folder.
    TnClienteSFTP(TnConexaoSFTP conexao, QStringList pasta, bool doRaiz);
    ~TnClienteSFTP();
    // The handle's callbacks are bound anew before every transfer, so a
    // session may change hands.
    TnClienteSFTP(TnClienteSFTP&&) noexcept = default;

    // Connects, checks the host key and logs in.
    void Conectar();
    bool Conectado() const { return static_cast<bool>(FCurl); }
    void Desconectar();

    // Makes each missing element of the folder, then lists it: an error when
    // it still cannot be entered.
    QList<TnItemListagem> CriarPasta();
    // The entries of the folder, "." and ".." left out.
    QList<TnItemListagem> Listar();

    // Bytes sent so far; returning false aborts the transfer.
    using Progresso = std::function<bool(qint64 enviados)>;
    // Writes the local file into the folder under nomeRemoto, replacing a
    // file of that name; the bytes the transfer counted as sent.
    qint64 Enviar(const QString& arquivoLocal, const QString& nomeRemoto,
                  const Progresso& progresso);

    // The size the server tells for a file of the folder; -1 when none is there.
    qint64 Tamanho(const QString& nome);
    // Renames within the folder; the server refuses when para exists.
    void Renomear(const QString& de, const QString& para);
    void Apagar(const QString& nome);

    // Where the folder is, for messages: "host/pasta".
    QString Descricao() const;

    void DefinirTempoConexao(long segundos) { FTempoConexao = segundos; }

private:
    TnCurl& Sessao();
    void Preparar(const QByteArray& caminhoUrl);
    void Executar();
    // The commands of libcurl's SFTP quote list, in order.
    void Comandos(const QStringList& comandos);
    // A name in the folder as a quoted argument of such a command.
    QString Argumento(const QString& nome) const;
    QByteArray UrlPasta() const;

    TnConexaoSFTP FConexao;
    QStringList FPasta;
    bool FDoRaiz;
    std::unique_ptr<TnCurl> FCurl;
    TnHostsConhecidos FHosts;
    long FTempoConexao = 0;
};

} // namespace tn::tornivo
