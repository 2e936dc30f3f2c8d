#pragma once
// AWS Signature Version 4 for S3 requests, in the header form: the canonical
// request, the string to sign and the Authorization value, computed from the
// request as it will be sent. Pure functions of their arguments, so they can
// be checked against the signatures AWS publishes for its examples.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

namespace tn::tornivo {

struct TnCredenciaisS3 {
    QString Chave;   // access key id
    QString Segredo; // secret access key
    QString Regiao;  // "us-east-1" where the provider asks for none
};

struct TnPedidoS3 {
    QByteArray Metodo = "GET";
    // The path exactly as it goes on the URL (each segment percent-encoded
    // once, "/" between them): S3 signs it without a second encoding.
    QByteArray Caminho = "/";
    // Query parameters unencoded; a parameter without a value ("uploads") has
    // an empty value.
    QList<QPair<QByteArray, QByteArray>> Consulta;
    // Every header to sign, "host" among them, with its value as sent.
    QList<QPair<QByteArray, QByteArray>> Cabecalhos;
    // The lowercase hex SHA-256 of the body, or "UNSIGNED-PAYLOAD".
    QByteArray HashCorpo;
};

// The canonical request of the V4 algorithm.
QByteArray RequisicaoCanonicaS3(const TnPedidoS3& pedido);
// "AWS4-HMAC-SHA256\n" + time + "\n" + scope + "\n" + hash of the canonical request.
QByteArray TextoAssinarS3(const TnPedidoS3& pedido, const TnCredenciaisS3& credenciais,
                          const QDateTime& quando);
// The lowercase hex signature.
QByteArray AssinaturaS3(const TnPedidoS3& pedido, const TnCredenciaisS3& credenciais,
                        const QDateTime& quando);
// The value of the Authorization header.
QByteArray AutorizacaoS3(const TnPedidoS3& pedido, const TnCredenciaisS3& credenciais,
                         const QDateTime& quando);

// "20130524T000000Z", the x-amz-date form of a time (taken as UTC).
QByteArray DataAmzS3(const QDateTime& quando);
// Percent encoding of the signature's rules: everything but A-Z a-z 0-9 "-._~".
QByteArray CodificarS3(const QByteArray& texto);
// The lowercase hex SHA-256 of a body.
QByteArray HashHexS3(QByteArrayView corpo);

// The raw MD5 (for Content-MD5) and the lowercase hex SHA-256 (for the
// signature) of a body, both taken in one pass over it.
struct TnResumosS3 {
    QByteArray Md5;
    QByteArray Sha256Hex;
};
TnResumosS3 ResumosS3(QByteArrayView corpo);

} // namespace tn::tornivo
