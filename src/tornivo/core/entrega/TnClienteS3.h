#pragma once
// The requests of an S3-compatible object store over libcurl, each signed
// with AWS Signature V4: bucket check, single PUT, the multipart calls
// (initiate, part, complete, abort, list pending), HEAD, ListObjectsV2,
// DELETE. Addressing is path-style (endpoint/bucket/key) or virtual-hosted
// (bucket.endpoint/key). Every request runs on a TnCurl the caller gives, so
// several threads may each send on a handle of their own through one client.
// A transport failure is TnErroCurl; a reply outside 2xx is TnErroS3 with a
// Portuguese text, the status and the server's code. The secret key never
// leaves the signature: it is in no URL, header, message or log line.

#include "tornivo/core/entrega/TnAssinaturaS3.h"
#include "tornivo/core/entrega/TnCurl.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tn::tornivo {

class TnErroS3 : public TnErroCurl {
public:
    TnErroS3(const QString& mensagem, long status, QString codigoS3)
        : TnErroCurl(mensagem, CURLE_HTTP_RETURNED_ERROR), FStatus(status),
          FCodigoS3(std::move(codigoS3)) {}
    long Status() const noexcept { return FStatus; }
    const QString& CodigoS3() const noexcept { return FCodigoS3; }

private:
    long FStatus;
    QString FCodigoS3;
};

struct TnConexaoS3 {
    // "https://host[:port]"; a text without a scheme is https.
    QString Endpoint;
    QString Regiao; // empty: "us-east-1"
    QString Bucket;
    QString Chave;
    QString Segredo;
    // true: endpoint/bucket/key; false: bucket.endpoint/key. An endpoint
    // given as an IP address can only be path-style.
    bool EstiloCaminho = false;
    // "host:port:address" entries handed to the library's resolver, as a
    // name that no DNS knows (bucket.localhost) is reached in tests.
    QStringList Resolver;
    // File or folder of trusted certificates for https; empty: the system's.
    QString CaminhoCA;
};

using TnParesS3 = QList<QPair<QByteArray, QByteArray>>;

struct TnRespostaS3 {
    long Status = 0;
    QByteArray Corpo;
    TnParesS3 Cabecalhos; // names in lowercase
    QByteArray Cabecalho(const QByteArray& nome) const;
};

struct TnObjetoS3 {
    QString Chave;
    qint64 Tamanho = -1;
    QDateTime Modificado;
};

struct TnEnvioPendenteS3 {
    QString Chave;
    QByteArray UploadId;
};

class TnClienteS3 {
public:
    // Checks the endpoint and the bucket name; TnErroCurl when they cannot
    // make a URL.
    explicit TnClienteS3(TnConexaoS3 conexao);

    // The handle the calls below use when none is given.
    TnCurl& Sessao() { return FSessao; }
    // A new handle with this client's settings, for a thread of its own.
    void Preparar(TnCurl& curl) const;

    // A listing of no keys under prefixo: a wrong key, a wrong secret or a
    // missing bucket shows here, before any archive is read. A key refused
    // the listing (AccessDenied: it may only write) passes.
    void ConferirBucket(const QString& prefixo);
    // PUT of a whole object; md5 (raw digest of corpo) goes as Content-MD5,
    // which the server checks the stored body against. Its ETag as given.
    // sha256Hex, when given, is the body's hex SHA-256 already taken.
    QByteArray Colocar(TnCurl& curl, const QString& chave, QByteArrayView corpo,
                       const QByteArray& md5, const QByteArray& sha256Hex = {});
    // HEAD of an object: its size (-1 when it does not exist) and ETag.
    struct TnCabeca {
        qint64 Tamanho = -1;
        QByteArray ETag;
    };
    TnCabeca Cabeca(const QString& chave);

    QByteArray IniciarPartes(const QString& chave);
    QByteArray EnviarParte(TnCurl& curl, const QString& chave, const QByteArray& uploadId,
                           int numero, QByteArrayView corpo, const QByteArray& md5,
                           const QByteArray& sha256Hex = {});
    QByteArray ConcluirPartes(const QString& chave, const QByteArray& uploadId,
                              const QByteArrayList& etags);
    void AbortarPartes(TnCurl& curl, const QString& chave, const QByteArray& uploadId);
    QList<TnEnvioPendenteS3> PartesPendentes(const QString& prefixo);

    // The objects directly under prefixo (none of the deeper "folders"),
    // every page of the listing.
    QList<TnObjetoS3> Listar(const QString& prefixo);
    void Apagar(const QString& chave);

    // "S3 bucket/prefixo" as a report line names the place.
    QString Descricao(const QString& prefixo) const;

    // One signed request. corpo is sent as the body when not null (PUT and
    // POST); extras are further headers to sign and send. sha256Hex is the
    // body's hex SHA-256 when the caller has it; taken here when empty.
    TnRespostaS3 Pedir(TnCurl& curl, const QByteArray& metodo, const QString& chave,
                       const TnParesS3& consulta, const QByteArray* corpo = nullptr,
                       const TnParesS3& extras = {}, const QByteArray& sha256Hex = {}) const;

private:
    TnConexaoS3 FConexao;
    QByteArray FEsquema;
    QByteArray FHost; // host[:port] of the endpoint
    bool FCaminho = true;
    TnCredenciaisS3 FCredenciais;
    TnCurl FSessao;
};

// The prefix field as keys use it: "\" becomes "/", no leading "/", empty
// elements dropped, a trailing "/" when not empty.
QString PrefixoS3(const QString& texto);
// The first text of an element of that name in an XML reply; empty when none.
QString TextoXmlS3(const QByteArray& xml, const QString& elemento);

} // namespace tn::tornivo
