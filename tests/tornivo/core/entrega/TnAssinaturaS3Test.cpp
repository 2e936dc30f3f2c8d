#include "tornivo/core/entrega/TnAssinaturaS3.h"

#include "tornivo/core/entrega/TnClienteS3.h"
#include "tornivo/core/entrega/TnEnvioS3.h"

#include <QCryptographicHash>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using tn::tornivo::TnCredenciaisS3;
using tn::tornivo::TnPedidoS3;

// The examples AWS publishes for Signature V4 with S3 ("Examples: Signature
// Calculations in AWS Signature Version 4"): their key pair, bucket and day.
const TnCredenciaisS3 CredenciaisAws{QStringLiteral("AKIAIOSFODNN7EXAMPLE"),
                                     QStringLiteral("wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"),
                                     QStringLiteral("us-east-1")};
const QByteArray HashVazio = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

QDateTime DiaAws() {
    return QDateTime(QDate(2013, 5, 24), QTime(0, 0), Qt::UTC);
}

struct CasoAws {
    const char* nome;
    TnPedidoS3 pedido;
    const char* assinatura;
};

TnPedidoS3 Pedido(QByteArray metodo, QByteArray caminho, tn::tornivo::TnParesS3 consulta,
                  tn::tornivo::TnParesS3 extras, QByteArray hash) {
    TnPedidoS3 p;
    p.Metodo = std::move(metodo);
    p.Caminho = std::move(caminho);
    p.Consulta = std::move(consulta);
    p.HashCorpo = hash;
    p.Cabecalhos = {{"Host", "examplebucket.s3.amazonaws.com"},
                    {"x-amz-date", "20130524T000000Z"},
                    {"x-amz-content-sha256", hash}};
    p.Cabecalhos += extras;
    return p;
}

TEST(AssinaturaS3, MatchesThePublishedExamples) {
    const QByteArray corpoPut = "Welcome to Amazon S3.";
    const QList<CasoAws> casos{
        {"GET Object", Pedido("GET", "/test.txt", {}, {{"Range", "bytes=0-9"}}, HashVazio),
         "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"},
        {"PUT Object",
         Pedido("PUT", "/test%24file.text", {},
                {{"Date", "Fri, 24 May 2013 00:00:00 GMT"},
                 {"x-amz-storage-class", "REDUCED_REDUNDANCY"}},
                tn::tornivo::HashHexS3(corpoPut)),
         "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"},
        {"GET Bucket Lifecycle", Pedido("GET", "/", {{"lifecycle", ""}}, {}, HashVazio),
         "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543"},
        {"GET Bucket (List Objects)",
         Pedido("GET", "/", {{"max-keys", "2"}, {"prefix", "J"}}, {}, HashVazio),
         "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"},
    };
    for (const CasoAws& c : casos) {
        EXPECT_EQ(tn::tornivo::AssinaturaS3(c.pedido, CredenciaisAws, DiaAws()),
                  QByteArray(c.assinatura))
            << c.nome << "\n"
            << tn::tornivo::RequisicaoCanonicaS3(c.pedido).toStdString();
    }
    EXPECT_EQ(tn::tornivo::HashHexS3(corpoPut),
              "44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072");
}

TEST(AssinaturaS3, AuthorizationNamesTheScopeAndTheSignedHeadersNotTheSecret) {
    const TnPedidoS3 p = Pedido("GET", "/test.txt", {}, {{"Range", "bytes=0-9"}}, HashVazio);
    const QByteArray a = tn::tornivo::AutorizacaoS3(p, CredenciaisAws, DiaAws());
    EXPECT_EQ(a, "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/"
                 "aws4_request,SignedHeaders=host;range;x-amz-content-sha256;x-amz-date,"
                 "Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");
    EXPECT_FALSE(a.contains(CredenciaisAws.Segredo.toUtf8()));
}

TEST(AssinaturaS3, QueryAndKeysAreEncodedOnceWithTheUnreservedSetKept) {
    EXPECT_EQ(tn::tornivo::CodificarS3("a b/c~d_e.f-g+h=i&j"), "a%20b%2Fc~d_e.f-g%2Bh%3Di%26j");
    TnPedidoS3 p = Pedido("POST", "/k", {{"uploads", ""}}, {}, HashVazio);
    EXPECT_TRUE(tn::tornivo::RequisicaoCanonicaS3(p).startsWith("POST\n/k\nuploads=\n"));
}

TEST(AssinaturaS3, BothDigestsOfOnePassMatchEachTakenAlone) {
    // Sizes around the slices the pass walks in (256 KiB): a slice lost or
    // taken twice at a boundary changes both digests.
    constexpr qsizetype Fatia = 256 * 1024;
    QByteArray dados(4 * Fatia + 3, Qt::Uninitialized);
    for (qsizetype i = 0; i < dados.size(); ++i) {
        dados[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    }
    for (const qsizetype n :
         {qsizetype(0), qsizetype(1), Fatia - 1, Fatia, Fatia + 1, 3 * Fatia, dados.size()}) {
        const QByteArrayView corpo(dados.constData(), n);
        const tn::tornivo::TnResumosS3 r = tn::tornivo::ResumosS3(corpo);
        EXPECT_EQ(r.Md5, QCryptographicHash::hash(corpo, QCryptographicHash::Md5)) << n;
        EXPECT_EQ(r.Sha256Hex, QCryptographicHash::hash(corpo, QCryptographicHash::Sha256).toHex())
            << n;
    }
    EXPECT_EQ(tn::tornivo::ResumosS3({}).Sha256Hex, HashVazio);
}

TEST(RegrasS3, PrefixEtagAndPartSize) {
    EXPECT_EQ(tn::tornivo::PrefixoS3(QString()), QString());
    EXPECT_EQ(tn::tornivo::PrefixoS3(QStringLiteral("/")), QString());
    EXPECT_EQ(tn::tornivo::PrefixoS3(QStringLiteral("loja1\\diario//")),
              QStringLiteral("loja1/diario/"));
    EXPECT_EQ(tn::tornivo::PrefixoS3(QStringLiteral("/backups")), QStringLiteral("backups/"));

    // Two parts "a" and "b": MD5 of their raw MD5s, then "-2".
    const QByteArray a = QCryptographicHash::hash("a", QCryptographicHash::Md5);
    const QByteArray b = QCryptographicHash::hash("b", QCryptographicHash::Md5);
    EXPECT_EQ(tn::tornivo::ETagPartesS3({a, b}),
              QCryptographicHash::hash(a + b, QCryptographicHash::Md5).toHex() + "-2");

    constexpr qint64 MiB = 1024 * 1024;
    using tn::tornivo::TnEnvioS3;
    EXPECT_EQ(TnEnvioS3::TamanhoParte(1536 * MiB, 64 * MiB), 64 * MiB);
    // 1 TiB in 64 MiB parts would be 16,384 parts: the part grows to stay
    // within 10,000, in whole MiB.
    const qint64 tera = 1024 * 1024 * MiB;
    const qint64 parte = TnEnvioS3::TamanhoParte(tera, 64 * MiB);
    EXPECT_EQ(parte % MiB, 0);
    EXPECT_LE((tera + parte - 1) / parte, 10000);
    EXPECT_GT(parte, 64 * MiB);
}

TEST(RegrasS3, RefusesAnEndpointOrBucketThatCannotMakeAUrl) {
    for (const char* endpoint :
         {"ftp://host", "http://", "http://u:p@host", "http://host/x", "http://host?x=1"}) {
        tn::tornivo::TnConexaoS3 c;
        c.Endpoint = QString::fromUtf8(endpoint);
        c.Bucket = QStringLiteral("backups");
        EXPECT_THROW(tn::tornivo::TnClienteS3{c}, tn::tornivo::TnErroCurl) << endpoint;
    }
    for (const char* bucket : {"", "ab", "Maiusculas", "com espaco", "a/b", "-inicio"}) {
        tn::tornivo::TnConexaoS3 c;
        c.Endpoint = QStringLiteral("https://s3.example.com");
        c.Bucket = QString::fromUtf8(bucket);
        EXPECT_THROW(tn::tornivo::TnClienteS3{c}, tn::tornivo::TnErroCurl) << bucket;
    }
}

} // namespace
