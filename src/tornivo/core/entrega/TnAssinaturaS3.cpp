/*
 * Turns a request description, credentials and a time into the Authorization value of an S3
 * request, and computes the body digests that go with it. The request is first written in
 * canonical form, that text is hashed into the string to sign, and a key derived from the secret
 * signs the result. The same time must be given here and in the x-amz-date header, and the request
 * must reach the server with the same bytes that were signed.
 */
#include "tornivo/core/entrega/TnAssinaturaS3.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <openssl/evp.h>

#include <algorithm>

namespace tn::tornivo {

namespace {

// The result is the raw 32 bytes, so that it can serve as the key of the next step; Qt takes the
// message first and the key second.
QByteArray Hmac(const QByteArray& chave, const QByteArray& texto) {
    return QMessageAuthenticationCode::hash(texto, chave, QCryptographicHash::Sha256);
}

// The day is cut from the UTC form, so it agrees with the full timestamp near midnight:
// "20130524T000000Z" gives "20130524".
QByteArray Dia(const QDateTime& quando) {
    return DataAmzS3(quando).left(8);
}

QByteArray Escopo(const TnCredenciaisS3& c, const QDateTime& quando) {
    return Dia(quando) + '/' + c.Regiao.toUtf8() + "/s3/aws4_request";
}

// Header values are trimmed and their inner runs of blanks become one.
QByteArray ValorCanonico(const QByteArray& valor) {
    return valor.simplified();
}

QList<QPair<QByteArray, QByteArray>> CabecalhosOrdenados(const TnPedidoS3& pedido) {
    QList<QPair<QByteArray, QByteArray>> cabecalhos;
    for (const auto& [nome, valor] : pedido.Cabecalhos) {
        cabecalhos.append({nome.trimmed().toLower(), ValorCanonico(valor)});
    }
    // Stable, so that repeated headers keep the order of their values; sorting also brings equal
    // names together, which Assinados and RequisicaoCanonicaS3 rely on.
    std::stable_sort(cabecalhos.begin(), cabecalhos.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return cabecalhos;
}

QByteArray Assinados(const QList<QPair<QByteArray, QByteArray>>& cabecalhos) {
    QByteArrayList nomes;
    for (const auto& c : cabecalhos) {
        // Comparing with the last name alone removes duplicates only because the list is sorted.
        if (nomes.isEmpty() || nomes.last() != c.first) {
            nomes.append(c.first);
        }
    }
    return nomes.join(';');
}

} // namespace

QByteArray DataAmzS3(const QDateTime& quando) {
    return quando.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

QByteArray CodificarS3(const QByteArray& texto) {
    return texto.toPercentEncoding();
}

QByteArray HashHexS3(QByteArrayView corpo) {
    // Every part of an upload is hashed whole before it is sent: libcrypto
    // uses the processor's SHA instructions, several times faster here.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    if (EVP_Digest(corpo.data(), static_cast<size_t>(corpo.size()), digest, &tamanho, EVP_sha256(),
                   nullptr) != 1) {
        return QCryptographicHash::hash(corpo, QCryptographicHash::Sha256).toHex();
    }
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(tamanho))
        .toHex();
}

TnResumosS3 ResumosS3(QByteArrayView corpo) {
    // A 64 MiB part read twice from memory costs more than hashing it: each
    // slice gets both digests while it is still in the processor's cache.
    constexpr qsizetype Fatia = 256 * 1024;
    EVP_MD_CTX* md5 = EVP_MD_CTX_new();
    EVP_MD_CTX* sha = EVP_MD_CTX_new();
    bool ok = md5 && sha && EVP_DigestInit_ex(md5, EVP_md5(), nullptr) == 1 &&
              EVP_DigestInit_ex(sha, EVP_sha256(), nullptr) == 1;
    // An empty body skips the loop and still gets valid digests from the final calls.
    for (qsizetype i = 0; ok && i < corpo.size(); i += Fatia) {
        const auto n = static_cast<size_t>(std::min(Fatia, corpo.size() - i));
        ok = EVP_DigestUpdate(md5, corpo.data() + i, n) == 1 &&
             EVP_DigestUpdate(sha, corpo.data() + i, n) == 1;
    }
    unsigned char d5[EVP_MAX_MD_SIZE];
    unsigned char d256[EVP_MAX_MD_SIZE];
    unsigned int n5 = 0;
    unsigned int n256 = 0;
    ok = ok && EVP_DigestFinal_ex(md5, d5, &n5) == 1 && EVP_DigestFinal_ex(sha, d256, &n256) == 1;
    EVP_MD_CTX_free(md5);
    EVP_MD_CTX_free(sha);
    if (!ok) {
        // MD5 may be switched off in the library (FIPS mode): Qt has its own.
        return {QCryptographicHash::hash(corpo, QCryptographicHash::Md5), HashHexS3(corpo)};
    }
    return {QByteArray(reinterpret_cast<const char*>(d5), static_cast<qsizetype>(n5)),
            QByteArray(reinterpret_cast<const char*>(d256), static_cast<qsizetype>(n256)).toHex()};
}

QByteArray RequisicaoCanonicaS3(const TnPedidoS3& pedido) {
    QList<QPair<QByteArray, QByteArray>> consulta;
    for (const auto& [nome, valor] : pedido.Consulta) {
        consulta.append({CodificarS3(nome), CodificarS3(valor)});
    }
    // Sorted as encoded pairs and not as joined text: "a" must come before "a-b", but "a=" would
    // sort after "a-b=" because "-" is below "=".
    std::sort(consulta.begin(), consulta.end());
    QByteArrayList pares;
    for (const auto& [nome, valor] : consulta) {
        pares.append(nome + '=' + valor);
    }

    const auto cabecalhos = CabecalhosOrdenados(pedido);
    QByteArray linhas;
    for (qsizetype i = 0; i < cabecalhos.size(); ++i) {
        // Repeated headers are one line with their values joined by ",".
        if (i > 0 && cabecalhos[i].first == cabecalhos[i - 1].first) {
            // Takes off the line end written for the previous value: "x:1\n" followed by a second
            // value 2 becomes "x:1,2\n".
            linhas.chop(1);
            linhas += ',' + cabecalhos[i].second + '\n';
            continue;
        }
        linhas += cabecalhos[i].first + ':' + cabecalhos[i].second + '\n';
    }

    // Each header line already ends in "\n", so the one added after linhas makes the blank line
    // that the format wants before the signed names.
    return pedido.Metodo + '\n' + (pedido.Caminho.isEmpty() ? QByteArray("/") : pedido.Caminho) +
           '\n' + pares.join('&') + '\n' + linhas + '\n' + Assinados(cabecalhos) + '\n' +
           pedido.HashCorpo;
}

QByteArray TextoAssinarS3(const TnPedidoS3& pedido, const TnCredenciaisS3& credenciais,
                          const QDateTime& quando) {
    return "AWS4-HMAC-SHA256\n" + DataAmzS3(quando) + '\n' + Escopo(credenciais, quando) + '\n' +
           HashHexS3(RequisicaoCanonicaS3(pedido));
}

QByteArray AssinaturaS3(const TnPedidoS3& pedido, const TnCredenciaisS3& credenciais,
                        const QDateTime& quando) {
    // The secret is narrowed step by step to one day, region and service, the same values and
    // order as in Escopo. Only the last result becomes hex.
    QByteArray chave = Hmac("AWS4" + credenciais.Segredo.toUtf8(), Dia(quando));
    chave = Hmac(chave, credenciais.Regiao.toUtf8());
    chave = Hmac(chave, "s3");
    chave = Hmac(chave, "aws4_request");
    return Hmac(chave, TextoAssinarS3(pedido, credenciais, quando)).toHex();
}

QByteArray AutorizacaoS3(const TnPedidoS3& pedido, const TnCredenciaisS3& credenciais,
                         const QDateTime& quando) {
    return "AWS4-HMAC-SHA256 Credential=" + credenciais.Chave.toUtf8() + '/' +
           Escopo(credenciais, quando) +
           ",SignedHeaders=" + Assinados(CabecalhosOrdenados(pedido)) +
           ",Signature=" + AssinaturaS3(pedido, credenciais, quando);
}

} // namespace tn::tornivo
