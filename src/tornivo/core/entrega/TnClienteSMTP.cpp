/*
 * Sends mail messages over one SMTP session, held in a TnCurl that is created on first use and
 * kept between calls. Enviar checks the attachments, resets the handle, sets address, login and
 * TLS options, builds the envelope, the headers and the MIME parts, and then runs the transfer.
 * Envelope and headers are built separately from the same message, which is how blind copies are
 * delivered without being shown. An exception from the transfer drops the handle, so the following
 * call starts a new session.
 */
#include "tornivo/core/entrega/TnClienteSMTP.h"

#include "shared/tempo/TnRelogio.h"
#include "tornivo/core/entrega/LogEntrega.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QUrl>
#include <QUuid>

#include <vector>

namespace tn::tornivo {

namespace {

// Owns what one message hands to the library for the length of its transfer.
class TnPartesMensagem {
public:
    explicit TnPartesMensagem(CURL* h) : FMime(curl_mime_init(h)) {}
    // libcurl keeps pointers to the MIME tree and to both lists instead of copying them, so this
    // object must live until the transfer ends. The free functions accept null, which covers lists
    // that were never filled.
    ~TnPartesMensagem() {
        curl_mime_free(FMime);
        curl_slist_free_all(FCabecalhos);
        curl_slist_free_all(FDestinatarios);
    }
    // A copy would free the same structures a second time.
    TnPartesMensagem(const TnPartesMensagem&) = delete;
    TnPartesMensagem& operator=(const TnPartesMensagem&) = delete;

    // curl_slist_append copies the text, so the joined temporary may die with the statement.
    void Cabecalho(const QByteArray& nome, const QByteArray& valor) {
        FCabecalhos = curl_slist_append(FCabecalhos, (nome + ": " + valor).constData());
    }
    void Destinatario(const QString& endereco) {
        FDestinatarios =
            curl_slist_append(FDestinatarios, ('<' + endereco.toLatin1() + '>').constData());
    }
    curl_mime* Mime() const { return FMime; }
    curl_slist* Cabecalhos() const { return FCabecalhos; }
    curl_slist* Destinatarios() const { return FDestinatarios; }

private:
    curl_mime* FMime;
    curl_slist* FCabecalhos = nullptr;
    curl_slist* FDestinatarios = nullptr;
};

// Folds the header with one address per line: a and b give "a,\r\n b", where the blank after the
// line break marks a continuation. An empty list gives an empty text, so Enviar tests for that
// before adding the header.
QByteArray ListaCabecalho(const QList<TnEnderecoEmail>& lista) {
    QByteArray texto;
    for (const TnEnderecoEmail& e : lista) {
        if (!texto.isEmpty()) {
            texto += ",\r\n ";
        }
        texto += e.ParaCabecalho();
    }
    return texto;
}

// Serves the debug line only, and includes the blind copies.
QString TextoDestinatarios(const TnMensagemSMTP& mensagem) {
    QStringList enderecos;
    for (const auto* lista : {&mensagem.Para, &mensagem.Copia, &mensagem.CopiaOculta}) {
        for (const TnEnderecoEmail& e : *lista) {
            enderecos.append(e.Endereco);
        }
    }
    return enderecos.join(QStringLiteral(", "));
}

} // namespace

// One unfit character rejects the whole name: "pc-01.casa" is kept, while "pc_01" gives
// "localhost".
QString DominioLocal() {
    const QString nome = QSysInfo::machineHostName();
    bool valido = !nome.isEmpty();
    for (const QChar c : nome) {
        // isLetterOrNumber accepts letters of every script; the limit of 128 narrows it to ASCII.
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') &&
            c != QLatin1Char('-')) {
            valido = false;
        }
    }
    return valido ? nome : QStringLiteral("localhost");
}

TnClienteSMTP::TnClienteSMTP(TnConexaoSMTP conexao) : FConexao(std::move(conexao)) {
    // Resolved once here because both the EHLO name and the Message-ID use it.
    if (FConexao.Dominio.isEmpty()) {
        FConexao.Dominio = DominioLocal();
    }
}

TnClienteSMTP::~TnClienteSMTP() = default;

void TnClienteSMTP::Desconectar() {
    FCurl.reset();
}

void TnClienteSMTP::Enviar(const TnMensagemSMTP& mensagem, const TnCurl::Progresso& progresso) {
    // An attachment that is missing or unreadable must fail before the
    // message starts, with a message that names it.
    for (const QString& anexo : mensagem.Anexos) {
        // Only a test: the file closes again at the end of each turn, and libcurl opens it by its
        // path later.
        QFile f(anexo);
        if (!f.open(QIODevice::ReadOnly)) {
            throw TnErroCurl(QStringLiteral("Não foi possível abrir o arquivo %1: %2")
                                 .arg(QDir::toNativeSeparators(anexo), f.errorString()),
                             CURLE_READ_ERROR);
        }
    }

    if (!FCurl) {
        FCurl = std::make_unique<TnCurl>();
        // Registered once per TnCurl, since Reiniciar does not clear the list of secrets.
        FCurl->OcultarNasMensagens(FConexao.Senha);
    }
    TnCurl& curl = *FCurl;
    // Must come before the options below. Besides old settings, it drops the pointers to lists and
    // MIME parts that were freed when the previous Enviar returned.
    curl.Reiniciar();
    CURL* h = curl.Handle();

    // For SMTP, libcurl takes the path of the URL as the name to give in EHLO.
    const QByteArray url =
        FConexao.Endereco.Url("smtp") + '/' + QUrl::toPercentEncoding(FConexao.Dominio);
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    const QByteArray usuario = FConexao.Usuario.toUtf8();
    const QByteArray senha = FConexao.Senha.toUtf8();
    if (!FConexao.Usuario.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, usuario.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, senha.constData());
        // Limits libcurl to the LOGIN mechanism instead of letting it choose among those the
        // server offers.
        curl_easy_setopt(h, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    if (FConexao.UsarTLS) {
        curl.ExigirTLS(FConexao.CaminhoCA);
    }

    TnPartesMensagem partes(h);
    const QByteArray remetente = '<' + mensagem.Remetente.Endereco.toLatin1() + '>';
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, remetente.constData());
    for (const auto* lista : {&mensagem.Para, &mensagem.Copia, &mensagem.CopiaOculta}) {
        for (const TnEnderecoEmail& e : *lista) {
            partes.Destinatario(e.Endereco);
        }
    }
    // Set after the loop because the list has no head until the first append.
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, partes.Destinatarios());

    partes.Cabecalho("From", mensagem.Remetente.ParaCabecalho());
    if (!mensagem.Para.isEmpty()) {
        partes.Cabecalho("To", ListaCabecalho(mensagem.Para));
    }
    if (!mensagem.Copia.isEmpty()) {
        partes.Cabecalho("Cc", ListaCabecalho(mensagem.Copia));
    }
    if (!mensagem.ResponderPara.isEmpty()) {
        partes.Cabecalho("Reply-To", ListaCabecalho(mensagem.ResponderPara));
    }
    partes.Cabecalho("Subject", CodificarCabecalho(mensagem.Assunto));
    partes.Cabecalho("Date", TnRelogio::Agora().toString(Qt::RFC2822Date).toLatin1());
    // A new UUID on each call, so sending the same message again gives it another identifier.
    partes.Cabecalho("Message-ID", '<' + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) +
                                       '@' + FConexao.Dominio.toLatin1() + '>');
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, partes.Cabecalhos());

    curl_mimepart* texto = curl_mime_addpart(partes.Mime());
    const QByteArray corpo = mensagem.Corpo.toUtf8();
    // The explicit size keeps a zero byte from cutting the body short; libcurl copies the data.
    curl_mime_data(texto, corpo.constData(), static_cast<size_t>(corpo.size()));
    const QString tipo =
        mensagem.TipoConteudo.isEmpty() ? QStringLiteral("text/plain") : mensagem.TipoConteudo;
    // The body is encoded as UTF-8 above, so the type has to say so: "text/html" becomes
    // "text/html; charset=utf-8". A type that already names a charset passes unchanged.
    const QByteArray tipoTexto = tipo.contains(QLatin1String("charset"))
                                     ? tipo.toLatin1()
                                     : tipo.toLatin1() + "; charset=utf-8";
    curl_mime_type(texto, tipoTexto.constData());
    curl_mime_encoder(texto, "quoted-printable");
    for (const QString& anexo : mensagem.Anexos) {
        curl_mimepart* parte = curl_mime_addpart(partes.Mime());
        const QByteArray caminho = QFile::encodeName(anexo);
        const QByteArray nome = QFileInfo(anexo).fileName().toUtf8();
        // Can still fail after the test at the top, for instance when the file was removed in
        // between.
        if (curl_mime_filedata(parte, caminho.constData()) != CURLE_OK) {
            throw TnErroCurl(QStringLiteral("Não foi possível abrir o arquivo %1")
                                 .arg(QDir::toNativeSeparators(anexo)),
                             CURLE_READ_ERROR);
        }
        // Replaces the name libcurl derived from the local path, so that the recipient sees the
        // UTF-8 form.
        curl_mime_filename(parte, nome.constData());
        curl_mime_type(parte, "application/octet-stream");
        curl_mime_encoder(parte, "base64");
    }
    curl_easy_setopt(h, CURLOPT_MIMEPOST, partes.Mime());

    qCDebug(LogEntrega).noquote()
        << QStringLiteral("SMTP: enviando \"%1\" de %2 para %3 via %4:%5%6, anexos: %7")
               .arg(mensagem.Assunto, mensagem.Remetente.Endereco, TextoDestinatarios(mensagem),
                    FConexao.Endereco.Host, QString::number(FConexao.Endereco.Porta),
                    FConexao.UsarTLS ? QStringLiteral(", STARTTLS") : QString(),
                    mensagem.Anexos.isEmpty() ? QStringLiteral("nenhum")
                                              : mensagem.Anexos.join(QStringLiteral(", ")));
    curl.DefinirProgresso(progresso);
    try {
        curl.Executar();
    } catch (...) {
        qCDebug(LogEntrega) << "SMTP: a mensagem não foi enviada";
        curl.DefinirProgresso({});
        // A session broken in the middle of a message cannot carry the next.
        FCurl.reset();
        throw;
    }
    // The handle outlives this call, so the caller's function must not stay in it: what it
    // captured may be gone by the next message.
    curl.DefinirProgresso({});
    qCDebug(LogEntrega) << "SMTP: mensagem enviada";
}

} // namespace tn::tornivo
