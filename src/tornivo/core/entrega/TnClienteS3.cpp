/*
 * Speaks to an S3 server over libcurl: single uploads, uploads in parts, listings, size checks and
 * deletions. The constructor validates the endpoint and bucket and settles how the URLs are
 * formed. After that every operation goes through Pedir, which builds the URL, signs it, sends it
 * and turns an error answer into TnErroS3, so the operations only choose parameters and read the
 * reply. An upload in parts runs from IniciarPartes through EnviarParte to ConcluirPartes, or ends
 * in AbortarPartes. Some methods use the client's own session and others a handle given by the
 * caller, which should have gone through Preparar first.
 */
#include "tornivo/core/entrega/TnClienteS3.h"

#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>

#include <curl/curl.h>

#include <cstring>

namespace tn::tornivo {

namespace {

// Listings and error replies are small; a server that sends more is not
// answering what was asked.
constexpr qsizetype CorpoMaximo = 16 * 1024 * 1024;

// The part of a body in memory that is still to be sent; it points at the caller's bytes and does
// not own them.
struct TnLeituraMemoria {
    const char* Dados = nullptr;
    qsizetype Restante = 0;
};

// Read callback for PUT. It hands over at most what libcurl has room for and moves the cursor on;
// once Restante is 0 it returns 0, which ends the body.
size_t LerMemoria(char* destino, size_t tamanho, size_t quantos, void* dados) {
    auto* l = static_cast<TnLeituraMemoria*>(dados);
    const size_t n = std::min(tamanho * quantos, static_cast<size_t>(l->Restante));
    std::memcpy(destino, l->Dados, n);
    l->Dados += n;
    l->Restante -= static_cast<qsizetype>(n);
    return n;
}

size_t JuntarCorpo(char* dados, size_t tamanho, size_t quantos, void* destino) {
    auto* corpo = static_cast<QByteArray*>(destino);
    const auto n = static_cast<qsizetype>(tamanho * quantos);
    if (corpo->size() + n > CorpoMaximo) {
        // Taking fewer bytes than were offered makes libcurl fail the transfer, so an oversized
        // reply ends as an error and is not cut short.
        return 0;
    }
    corpo->append(dados, n);
    return tamanho * quantos;
}

size_t JuntarCabecalho(char* dados, size_t tamanho, size_t quantos, void* destino) {
    auto* r = static_cast<TnRespostaS3*>(destino);
    const QByteArray linha(dados, static_cast<qsizetype>(tamanho * quantos));
    if (linha.startsWith("HTTP/")) {
        // A new status line (after 100 Continue): the headers start over.
        r->Cabecalhos.clear();
    } else if (const qsizetype dp = linha.indexOf(':'); dp > 0) {
        // Names are stored in lowercase because servers differ in their spelling and Cabecalho
        // compares exactly. The blank line that closes the headers has no colon and is passed
        // over.
        r->Cabecalhos.append({linha.left(dp).trimmed().toLower(), linha.mid(dp + 1).trimmed()});
    }
    return tamanho * quantos;
}

// Encodes each segment on its own so that the "/" between them survives: "a b/c" gives "a%20b/c".
// Empty segments are kept, since "a//b" and "a/b" are different keys.
QByteArray CaminhoChave(const QString& chave) {
    QByteArrayList segmentos;
    for (const QString& s : chave.split(QLatin1Char('/'))) {
        segmentos.append(CodificarS3(s.toUtf8()));
    }
    return segmentos.join('/');
}

// The S3 code is tried before the status because it is more precise: a wrong secret and an unknown
// access key can both come as 403. An answer without a body, as to HEAD, has no code and is judged
// by its status alone.
QString TextoDoStatus(long status, const QString& codigo) {
    if (codigo == QLatin1String("SignatureDoesNotMatch")) {
        return QStringLiteral("A chave secreta não confere: o servidor recusou a assinatura");
    }
    if (codigo == QLatin1String("InvalidAccessKeyId")) {
        return QStringLiteral("A chave de acesso não existe no servidor");
    }
    if (codigo == QLatin1String("NoSuchBucket")) {
        return QStringLiteral("O bucket não existe no servidor");
    }
    if (codigo == QLatin1String("NoSuchUpload")) {
        return QStringLiteral("O envio em partes não existe mais no servidor");
    }
    if (status == 403) {
        return QStringLiteral("Acesso negado pelo servidor (chave de acesso ou chave secreta "
                              "recusada)");
    }
    if (status == 404) {
        return QStringLiteral("Não encontrado no servidor");
    }
    if (status >= 500) {
        return QStringLiteral("Falha no servidor");
    }
    return QStringLiteral("O servidor recusou o pedido");
}

// For string options only. libcurl copies those, so valor may be a temporary; CURLOPT_POSTFIELDS
// is not copied and must not be set through here.
void Assinalar(CURL* h, CURLoption opcao, const QByteArray& valor) {
    curl_easy_setopt(h, opcao, valor.constData());
}

} // namespace

// The first header of that name, or an empty value when there is none. nome must be in lowercase,
// as JuntarCabecalho stores the names.
QByteArray TnRespostaS3::Cabecalho(const QByteArray& nome) const {
    for (const auto& [n, v] : Cabecalhos) {
        if (n == nome) {
            return v;
        }
    }
    return {};
}

// Brings a typed folder to the form of a key prefix, with no slash in front and one at the end:
// "\a//b" gives "a/b/". Text with no elements gives an empty prefix, the top of the bucket.
QString PrefixoS3(const QString& texto) {
    QString p = texto;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList elementos = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return elementos.isEmpty() ? QString() : elementos.join(QLatin1Char('/')) + QLatin1Char('/');
}

// Returns the text of the first element of that name at any depth. The reader compares local
// names, so the XML namespace of the reply does not matter. A body that is empty or not XML gives
// an empty text, which lets Pedir call this on any error answer.
QString TextoXmlS3(const QByteArray& xml, const QString& elemento) {
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == elemento) {
            return r.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    return {};
}

TnClienteS3::TnClienteS3(TnConexaoS3 conexao) : FConexao(std::move(conexao)) {
    QString texto = FConexao.Endpoint.trimmed();
    if (!texto.contains(QLatin1String("://"))) {
        texto.prepend(QLatin1String("https://"));
    }
    const QUrl url(texto, QUrl::StrictMode);
    const QString esquema = url.scheme().toLower();
    // Only scheme, host and port are used later on, so a login, a query or a path in the endpoint
    // is refused here and not silently dropped.
    if (!url.isValid() || url.host().isEmpty() ||
        (esquema != QLatin1String("https") && esquema != QLatin1String("http")) ||
        !url.userInfo().isEmpty() || !url.query().isEmpty() ||
        (!url.path().isEmpty() && url.path() != QLatin1String("/"))) {
        throw TnErroCurl(QStringLiteral("Endereço do servidor S3 inválido: ") + FConexao.Endpoint,
                         CURLE_URL_MALFORMAT);
    }
    // One character at each end and 1 to 61 between them make the 3 to 63 allowed. The bucket goes
    // unencoded into the host or the path, so this check also keeps separators out of the URL.
    static const QRegularExpression nomeBucket(
        QStringLiteral("^[a-z0-9][a-z0-9.-]{1,61}[a-z0-9]$"));
    if (!nomeBucket.match(FConexao.Bucket).hasMatch()) {
        throw TnErroCurl(QStringLiteral("Nome de bucket inválido: \"%1\" (de 3 a 63 letras "
                                        "minúsculas, algarismos, \".\" e \"-\")")
                             .arg(FConexao.Bucket),
                         CURLE_URL_MALFORMAT);
    }
    FEsquema = esquema.toLatin1();
    FHost = url.host(QUrl::FullyEncoded).toLatin1();
    // The port belongs to the signed host value, which must equal the Host header sent. QUrl gives
    // -1 when the endpoint names no port, and nothing is added then.
    if (url.port() > 0) {
        FHost += ':' + QByteArray::number(url.port());
    }
    // A bucket cannot be a name under an address.
    static const QRegularExpression ipv4(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{1,3}){3}$"));
    FCaminho = FConexao.EstiloCaminho || ipv4.match(url.host()).hasMatch() ||
               url.host().contains(QLatin1Char(':'));
    FCredenciais = {FConexao.Chave, FConexao.Segredo,
                    FConexao.Regiao.trimmed().isEmpty() ? QStringLiteral("us-east-1")
                                                        : FConexao.Regiao.trimmed()};
    FSessao.OcultarNasMensagens(FConexao.Segredo);
}

// Pedir passes its error texts through the handle it was given, so a handle made outside this
// class has to learn the secret before its first request. The constructor does the same for
// FSessao.
void TnClienteS3::Preparar(TnCurl& curl) const {
    curl.OcultarNasMensagens(FConexao.Segredo);
}

QString TnClienteS3::Descricao(const QString& prefixo) const {
    return QStringLiteral("S3 ") + FConexao.Bucket + QLatin1Char('/') + prefixo;
}

// Sends one signed request and returns the answer, or throws TnErroS3 for a refusal by the server.
// An empty chave addresses the bucket itself. corpo is sent only with PUT and POST. sha256Hex,
// when given, must be the hash of corpo, since it is signed as it stands.
TnRespostaS3 TnClienteS3::Pedir(TnCurl& curl, const QByteArray& metodo, const QString& chave,
                                const TnParesS3& consulta, const QByteArray* corpo,
                                const TnParesS3& extras, const QByteArray& sha256Hex) const {
    curl.Reiniciar();
    CURL* h = curl.Handle();

    // For bucket "fotos" and key "a/b.txt" the two forms are host/fotos/a/b.txt and
    // fotos.host/a/b.txt. The signature covers host and path, so both are fixed here once and used
    // for the URL and for signing.
    const QByteArray host = FCaminho ? FHost : FConexao.Bucket.toUtf8() + '.' + FHost;
    QByteArray caminho = "/";
    if (FCaminho) {
        caminho += FConexao.Bucket.toUtf8();
        if (!chave.isEmpty()) {
            caminho += '/';
        }
    }
    caminho += CaminhoChave(chave);
    // The URL keeps the order given, while the signature sorts its own copy. Both encode with
    // CodificarS3, so the server rebuilds the same canonical query. A parameter without a value
    // goes out as "uploads=".
    QByteArrayList pares;
    for (const auto& [n, v] : consulta) {
        pares.append(CodificarS3(n) + '=' + CodificarS3(v));
    }
    const QByteArray url = FEsquema + "://" + host + caminho +
                           (pares.isEmpty() ? QByteArray() : '?' + pares.join('&'));

    TnPedidoS3 pedido;
    pedido.Metodo = metodo;
    pedido.Caminho = caminho;
    pedido.Consulta = consulta;
    // A hash already computed by the caller saves a second pass over a large part. A request
    // without a body signs the hash of zero bytes.
    pedido.HashCorpo = !sha256Hex.isEmpty() ? sha256Hex : corpo ? HashHexS3(*corpo) : HashHexS3({});
    // Read once: the x-amz-date header and the signature must carry the same second.
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    pedido.Cabecalhos = {{"host", host},
                         {"x-amz-content-sha256", pedido.HashCorpo},
                         {"x-amz-date", DataAmzS3(agora)}};
    // Added before signing, so headers such as content-md5 are covered by the signature too.
    pedido.Cabecalhos += extras;

    curl_slist* lista = nullptr;
    for (const auto& [n, v] : pedido.Cabecalhos) {
        lista = curl_slist_append(lista, (n + ": " + v).constData());
    }
    // The authorization goes only into the list that is sent, not into pedido, because the
    // signature cannot cover itself.
    lista = curl_slist_append(
        lista, ("authorization: " + AutorizacaoS3(pedido, FCredenciais, agora)).constData());
    // No wait for "100 Continue" and no form content type the request does not sign.
    lista = curl_slist_append(lista, "Expect:");
    // A name with nothing after the colon tells libcurl to leave out the header it would otherwise
    // add.
    lista = curl_slist_append(lista, "Content-Type:");

    Assinalar(h, CURLOPT_URL, url);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, lista);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // A signature holds for one host and path, so a redirected request would not match it. A 3xx
    // answer falls into the error branch below.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_slist* resolver = nullptr;
    for (const QString& r : FConexao.Resolver) {
        resolver = curl_slist_append(resolver, r.toUtf8().constData());
    }
    curl_easy_setopt(h, CURLOPT_RESOLVE, resolver);
    if (FEsquema == "https") {
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!FConexao.CaminhoCA.isEmpty()) {
            Assinalar(h, CURLOPT_CAINFO, FConexao.CaminhoCA.toUtf8());
        }
    }

    // libcurl reads through this during Executar, so it is declared outside the branch that fills
    // it.
    TnLeituraMemoria leitura;
    if (metodo == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (metodo == "PUT") {
        leitura.Dados = corpo ? corpo->constData() : nullptr;
        leitura.Restante = corpo ? corpo->size() : 0;
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, &LerMemoria);
        curl_easy_setopt(h, CURLOPT_READDATA, &leitura);
        // With the length known libcurl sends Content-Length; otherwise an HTTP/1.1 upload would
        // go out in chunks.
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(leitura.Restante));
    } else if (metodo == "POST") {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // The explicit size lets the body be empty or contain zero bytes; without it libcurl would
        // measure the data as a C string. The data itself is not copied, so corpo must live until
        // Executar returns.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(corpo ? corpo->size() : 0));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, corpo ? corpo->constData() : "");
    } else if (metodo != "GET") {
        // DELETE comes this way. GET needs no option, being what the handle does by default.
        Assinalar(h, CURLOPT_CUSTOMREQUEST, metodo);
    }

    TnRespostaS3 resposta;
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &JuntarCorpo);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &resposta.Corpo);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &JuntarCabecalho);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &resposta);

    try {
        curl.Executar();
    } catch (...) {
        // The handle outlives this call and keeps only pointers to the lists, so they are detached
        // before they are freed. The normal path below does the same.
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(h, CURLOPT_RESOLVE, nullptr);
        curl_slist_free_all(lista);
        curl_slist_free_all(resolver);
        throw;
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &resposta.Status);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(h, CURLOPT_RESOLVE, nullptr);
    curl_slist_free_all(lista);
    curl_slist_free_all(resolver);

    // CompleteMultipartUpload may answer 200 and still carry an error.
    const bool erroNoCorpo =
        resposta.Status == 200 && metodo == "POST" && resposta.Corpo.contains("<Error>");
    // An HTTP refusal is a completed transfer for libcurl, so it has to be recognised here from
    // the status.
    if (resposta.Status < 200 || resposta.Status > 299 || erroNoCorpo) {
        const QString codigo = TextoXmlS3(resposta.Corpo, QStringLiteral("Code"));
        const QString detalhe = TextoXmlS3(resposta.Corpo, QStringLiteral("Message"));
        // The text reads like "O bucket não existe no servidor (HTTP 404 NoSuchBucket: ...)", with
        // the server's own message cut at 300 characters.
        QString texto = TextoDoStatus(resposta.Status, codigo) +
                        QStringLiteral(" (HTTP %1").arg(resposta.Status);
        if (!codigo.isEmpty()) {
            texto += QLatin1Char(' ') + codigo;
        }
        if (!detalhe.isEmpty()) {
            texto += QStringLiteral(": ") + detalhe.left(300);
        }
        texto += QLatin1Char(')');
        throw TnErroS3(curl.SemSegredo(texto), resposta.Status, codigo);
    }
    return resposta;
}

// Asks for a listing of no entries, which is enough to learn whether the bucket answers to these
// credentials. The prefix is sent along because permissions may be limited to it.
void TnClienteS3::ConferirBucket(const QString& prefixo) {
    try {
        Pedir(FSessao, "GET", QString(),
              {{"list-type", "2"}, {"max-keys", "0"}, {"prefix", prefixo.toUtf8()}});
    } catch (const TnErroS3& e) {
        // A key that may only write is refused the listing and can still
        // upload: only a refusal no request gets past stops here.
        if (e.Status() == 403 && e.CodigoS3() == QLatin1String("AccessDenied")) {
            return;
        }
        // A 404 without an S3 code is also taken as a missing bucket, since the request names no
        // key. Other codes go on unchanged.
        if (e.Status() == 404 &&
            (e.CodigoS3().isEmpty() || e.CodigoS3() == QLatin1String("NoSuchBucket"))) {
            throw TnErroS3(QStringLiteral("O bucket \"%1\" não existe no servidor (HTTP 404)")
                               .arg(FConexao.Bucket),
                           404, QStringLiteral("NoSuchBucket"));
        }
        throw;
    }
}

// md5 is the raw digest, as ResumosS3 gives it, and becomes Base64 for the header, which lets the
// server reject a body damaged on the way. An empty sha256Hex makes Pedir compute the hash.
// Returns the ETag as the server wrote it, quotes included.
QByteArray TnClienteS3::Colocar(TnCurl& curl, const QString& chave, QByteArrayView corpo,
                                const QByteArray& md5, const QByteArray& sha256Hex) {
    // Wraps the caller's bytes without copying them; this works because Pedir finishes the
    // transfer before it returns.
    const QByteArray dados = QByteArray::fromRawData(corpo.data(), corpo.size());
    return Pedir(curl, "PUT", chave, {}, &dados, {{"content-md5", md5.toBase64()}}, sha256Hex)
        .Cabecalho("etag");
}

TnClienteS3::TnCabeca TnClienteS3::Cabeca(const QString& chave) {
    TnCabeca c;
    try {
        const TnRespostaS3 r = Pedir(FSessao, "HEAD", chave, {});
        bool ok = false;
        const qint64 n = r.Cabecalho("content-length").toLongLong(&ok);
        // A missing or unreadable length becomes -1, so it cannot be mistaken for an empty object.
        c.Tamanho = ok ? n : -1;
        c.ETag = r.Cabecalho("etag");
    } catch (const TnErroS3& e) {
        // A missing object is an ordinary answer here: c is returned as it was constructed. The
        // reply to HEAD has no body and so no S3 code, which is why only the status is tested.
        if (e.Status() != 404) {
            throw;
        }
    }
    return c;
}

// Opens an upload in parts and returns the id that each later call for it must repeat.
QByteArray TnClienteS3::IniciarPartes(const QString& chave) {
    const QByteArray vazio;
    const TnRespostaS3 r = Pedir(FSessao, "POST", chave, {{"uploads", {}}}, &vazio);
    const QString id = TextoXmlS3(r.Corpo, QStringLiteral("UploadId"));
    // A success without an id would leave the parts nothing to refer to, so it counts as an error.
    if (id.isEmpty()) {
        throw TnErroS3(QStringLiteral("O servidor não deu o número do envio em partes"), r.Status,
                       QString());
    }
    return id.toUtf8();
}

// numero counts from 1, as ConcluirPartes numbers the parts. The ETag returned has to be kept by
// the caller, because completing the upload needs the one of each part.
QByteArray TnClienteS3::EnviarParte(TnCurl& curl, const QString& chave, const QByteArray& uploadId,
                                    int numero, QByteArrayView corpo, const QByteArray& md5,
                                    const QByteArray& sha256Hex) {
    const QByteArray dados = QByteArray::fromRawData(corpo.data(), corpo.size());
    return Pedir(curl, "PUT", chave,
                 {{"partNumber", QByteArray::number(numero)}, {"uploadId", uploadId}}, &dados,
                 {{"content-md5", md5.toBase64()}}, sha256Hex)
        .Cabecalho("etag");
}

// etags must be in part order without gaps, since the position gives the number: etags[0] belongs
// to part 1. Returns the ETag of the joined object, empty when the reply has none.
QByteArray TnClienteS3::ConcluirPartes(const QString& chave, const QByteArray& uploadId,
                                       const QByteArrayList& etags) {
    QByteArray xml = "<CompleteMultipartUpload>";
    for (qsizetype i = 0; i < etags.size(); ++i) {
        // ETags usually carry their own quotes, which are escaped to &quot; for the XML.
        xml += "<Part><PartNumber>" + QByteArray::number(i + 1) + "</PartNumber><ETag>" +
               QString::fromLatin1(etags[i]).toHtmlEscaped().toLatin1() + "</ETag></Part>";
    }
    xml += "</CompleteMultipartUpload>";
    const TnRespostaS3 r = Pedir(FSessao, "POST", chave, {{"uploadId", uploadId}}, &xml);
    return TextoXmlS3(r.Corpo, QStringLiteral("ETag")).toUtf8();
}

// Discards the parts already stored. An upload the server no longer knows comes back as TnErroS3,
// left to the caller to judge.
void TnClienteS3::AbortarPartes(TnCurl& curl, const QString& chave, const QByteArray& uploadId) {
    Pedir(curl, "DELETE", chave, {{"uploadId", uploadId}});
}

QList<TnEnvioPendenteS3> TnClienteS3::PartesPendentes(const QString& prefixo) {
    const TnRespostaS3 r =
        Pedir(FSessao, "GET", QString(), {{"prefix", prefixo.toUtf8()}, {"uploads", {}}});
    QList<TnEnvioPendenteS3> pendentes;
    QXmlStreamReader x(r.Corpo);
    TnEnvioPendenteS3 atual;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("Key")) {
            atual.Chave = x.readElementText();
        } else if (x.isStartElement() && x.name() == QLatin1String("UploadId")) {
            // Key and UploadId arrive as separate elements in either order, so they are gathered
            // in atual and stored when their Upload element closes.
            atual.UploadId = x.readElementText().toUtf8();
        } else if (x.isEndElement() && x.name() == QLatin1String("Upload")) {
            // Checked again here, so that an upload outside the folder is not returned if the
            // server disregards the prefix.
            if (atual.Chave.startsWith(prefixo)) {
                pendentes.append(atual);
            }
            atual = {};
        }
    }
    return pendentes;
}

// Lists the objects directly under prefixo, asking page after page. With "a/" as prefix, "a/x.txt"
// is returned and "a/b/y.txt" is not, because the delimiter folds it into a common prefix. Chave
// keeps the whole key, prefix included.
QList<TnObjetoS3> TnClienteS3::Listar(const QString& prefixo) {
    QList<TnObjetoS3> objetos;
    QByteArray continuar;
    do {
        TnParesS3 consulta{{"delimiter", "/"}, {"list-type", "2"}, {"prefix", prefixo.toUtf8()}};
        if (!continuar.isEmpty()) {
            consulta.append({"continuation-token", continuar});
        }
        const TnRespostaS3 r = Pedir(FSessao, "GET", QString(), consulta);
        // Emptied before the reply is read, so that a page without a token ends the loop and does
        // not ask for the same page again.
        continuar.clear();
        bool truncada = false;
        QXmlStreamReader x(r.Corpo);
        TnObjetoS3 atual;
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement()) {
                if (x.isEndElement() && x.name() == QLatin1String("Contents")) {
                    objetos.append(atual);
                    atual = {};
                }
                continue;
            }
            if (x.name() == QLatin1String("CommonPrefixes")) {
                // Skips the folded subfolders with everything inside them.
                x.skipCurrentElement();
            } else if (x.name() == QLatin1String("Key")) {
                atual.Chave = x.readElementText();
            } else if (x.name() == QLatin1String("Size")) {
                bool ok = false;
                const qint64 n = x.readElementText().toLongLong(&ok);
                atual.Tamanho = ok ? n : -1;
            } else if (x.name() == QLatin1String("LastModified")) {
                atual.Modificado = QDateTime::fromString(x.readElementText(), Qt::ISODateWithMs);
            } else if (x.name() == QLatin1String("IsTruncated")) {
                truncada = x.readElementText() == QLatin1String("true");
            } else if (x.name() == QLatin1String("NextContinuationToken")) {
                continuar = x.readElementText().toUtf8();
            }
        }
        // The token counts only when the server also says the listing was cut; the loop needs both
        // to go on.
        if (!truncada) {
            continuar.clear();
        }
    } while (!continuar.isEmpty());
    return objetos;
}

void TnClienteS3::Apagar(const QString& chave) {
    Pedir(FSessao, "DELETE", chave, {});
}

} // namespace tn::tornivo
