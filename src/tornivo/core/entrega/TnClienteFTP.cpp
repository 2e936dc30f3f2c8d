#include "tornivo/core/entrega/TnClienteFTP.h"

#include "tornivo/core/entrega/LogEntrega.h"
#include "tornivo/core/entrega/TnArquivoEnvio.h"
#include "tornivo/core/entrega/TnLeituraCurl.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace tn::tornivo {

namespace {

size_t JuntarLinha(char* dados, size_t tamanho, size_t quantos, void* destino) {
    static_cast<QStringList*>(destino)->append(
        QString::fromUtf8(dados, static_cast<qsizetype>(tamanho * quantos)).trimmed());
    return tamanho * quantos;
}

// A name that would end the command line early and start another.
void ConferirNome(const QString& nome) {
    if (nome.contains(QLatin1Char('\r')) || nome.contains(QLatin1Char('\n'))) {
        throw TnErroCurl(QStringLiteral("Nome de arquivo inválido"), CURLE_URL_MALFORMAT);
    }
}

qint64 Numero(const QString& texto) {
    bool ok = false;
    const qint64 n = texto.toLongLong(&ok);
    return ok && n >= 0 ? n : -1;
}

// The size in the facts of an MLST reply: " type=file;size=123;modify=...; name".
qint64 TamanhoMlst(const QStringList& respostas) {
    static const QRegularExpression fato(QStringLiteral("(?:^|;)size=(\\d+);"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const QString& linha : respostas) {
        const QRegularExpressionMatch m = fato.match(linha);
        if (m.hasMatch()) {
            return Numero(m.captured(1));
        }
    }
    return -1;
}

// The size column of the LIST line of nome: "-rw-r--r-- 1 u g 123 Dec 21 07:00 nome"
// on Unix servers, "12-21-26  07:00AM  123 nome" on DOS-style ones.
qint64 TamanhoList(const QByteArray& listagem, const QString& nome) {
    for (const QByteArray& bruta : listagem.split('\n')) {
        const QString linha = QString::fromUtf8(bruta).trimmed();
        if (!linha.endsWith(QLatin1Char(' ') + nome)) {
            continue;
        }
        const QString antes = linha.left(linha.size() - nome.size() - 1);
        const QStringList campos = antes.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (campos.size() >= 8 && !campos[0].isEmpty() && campos[0][0] == QLatin1Char('-')) {
            return Numero(campos[4]);
        }
        if (campos.size() == 3) {
            return Numero(campos[2]);
        }
    }
    return -1;
}

} // namespace

TnClienteFTP::TnClienteFTP(TnConexaoFTP conexao) : FConexao(std::move(conexao)), FPasta("/") {}

TnClienteFTP::~TnClienteFTP() = default;

TnCurl& TnClienteFTP::Sessao() {
    if (!FCurl) {
        throw TnErroCurl(QStringLiteral("Não conectado ao servidor FTP"), CURLE_FAILED_INIT);
    }
    return *FCurl;
}

void TnClienteFTP::Preparar(const QByteArray& caminhoUrl) {
    TnCurl& curl = Sessao();
    curl.Reiniciar();
    CURL* h = curl.Handle();
    const QByteArray url = FConexao.Endereco.Url("ftp") + caminhoUrl;
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    const QByteArray usuario = FConexao.Usuario.toUtf8();
    const QByteArray senha = FConexao.Senha.toUtf8();
    curl_easy_setopt(h, CURLOPT_USERNAME, usuario.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, senha.constData());
    if (FConexao.ModoPassivo) {
        curl_easy_setopt(h, CURLOPT_FTPPORT, nullptr);
    } else {
        // "-": the data connection listens on the address of the control
        // connection, the one the server already reaches.
        curl_easy_setopt(h, CURLOPT_FTPPORT, "-");
    }
    curl_easy_setopt(h, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &TnLeituraCurl::Descartar);
    if (FTempoConexao > 0) {
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, FTempoConexao);
    }
    if (FConexao.UsarTLS) {
        // Under TLS 1.3 the server sends session tickets on the data
        // connection after the handshake; an upload never reads them, so
        // closing the connection at the end answers with a reset that can
        // destroy the tail of the file before the server read it. TLS 1.2
        // sends nothing unasked. The size check would catch it, but the
        // upload should not need its retry.
        curl.ExigirTLS(FConexao.CaminhoCA, true);
    }
}

void TnClienteFTP::Conectar() {
    qCDebug(LogEntrega).noquote()
        << QStringLiteral("FTP: conectando a %1:%2 como %3%4%5")
               .arg(FConexao.Endereco.Host)
               .arg(FConexao.Endereco.Porta)
               .arg(FConexao.Usuario, FConexao.UsarTLS ? QStringLiteral(", TLS") : QString(),
                    FConexao.ModoPassivo ? QStringLiteral(", passivo") : QStringLiteral(", ativo"));
    FCurl = std::make_unique<TnCurl>();
    FCurl->OcultarNasMensagens(FConexao.Senha);
    FPasta = "/";
    try {
        Preparar(FPasta);
        curl_easy_setopt(FCurl->Handle(), CURLOPT_NOBODY, 1L);
        FCurl->Executar();
    } catch (...) {
        FCurl.reset();
        throw;
    }
}

void TnClienteFTP::Desconectar() {
    if (FCurl) {
        qCDebug(LogEntrega) << "FTP: desconectando";
    }
    FCurl.reset();
    FPasta = "/";
}

void TnClienteFTP::EntrarPastas(const QStringList& elementos, bool doRaiz) {
    // The library walks a URL path one CWD per element and, with missing
    // folders to be created, answers a failed CWD with MKD and a second CWD.
    // A leading "%2F" is its spelling of the server's root.
    QByteArray pasta = doRaiz ? QByteArray("/%2F/") : QByteArray("/");
    for (const QString& elemento : elementos) {
        pasta += CodificarElementoUrl(elemento) + '/';
    }
    Preparar(pasta);
    curl_easy_setopt(Sessao().Handle(), CURLOPT_NOBODY, 1L);
    Sessao().Executar();
    FPasta = pasta;
}

qint64 TnClienteFTP::Enviar(const QString& arquivoLocal, const QString& nomeRemoto,
                            const Progresso& progresso) {
    TnArquivoEnvio arquivo(arquivoLocal);
    qCDebug(LogEntrega).noquote() << QStringLiteral("FTP: enviando %1 (%2 bytes) como %3 em %4")
                                         .arg(QDir::toNativeSeparators(arquivoLocal))
                                         .arg(arquivo.Tamanho())
                                         .arg(nomeRemoto, QString::fromUtf8(FPasta));
    Preparar(FPasta + CodificarElementoUrl(nomeRemoto));
    qint64 enviados = 0;
    try {
        enviados = arquivo.Enviar(Sessao(), progresso, [this] { Sessao().Executar(); });
    } catch (const TnErroCurl& e) {
        qCDebug(LogEntrega).noquote()
            << "FTP: falhou o envio de" << nomeRemoto << '-' << e.Mensagem();
        throw;
    }
    qCDebug(LogEntrega).noquote()
        << QStringLiteral("FTP: enviado %1 (%2 bytes)").arg(nomeRemoto).arg(enviados);
    return enviados;
}

qint64 TnClienteFTP::TamanhoRemoto(const QString& nomeRemoto) {
    Preparar(FPasta + CodificarElementoUrl(nomeRemoto));
    CURL* h = Sessao().Handle();
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    Sessao().Executar();
    curl_off_t tamanho = -1;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &tamanho) != CURLE_OK) {
        return -1;
    }
    return static_cast<qint64>(tamanho);
}

TnClienteFTP::TnTamanhoRemoto TnClienteFTP::TamanhoPorQualquerMeio(const QString& nomeRemoto) {
    ConferirNome(nomeRemoto);
    if (const qint64 tamanho = TamanhoRemoto(nomeRemoto); tamanho >= 0) {
        return {tamanho, TnFonteTamanho::Size};
    }
    try {
        QStringList respostas;
        Comandos({QStringLiteral("MLST ") + nomeRemoto}, &respostas);
        if (const qint64 tamanho = TamanhoMlst(respostas); tamanho >= 0) {
            return {tamanho, TnFonteTamanho::Mlst};
        }
    } catch (const TnErroCurl& e) {
        // A server without MLST answers 500 and the session goes on.
        qCDebug(LogEntrega).noquote() << "FTP: MLST não respondido:" << e.Mensagem();
    }
    try {
        if (const qint64 tamanho =
                TamanhoList(Listagem(QStringLiteral("LIST ") + nomeRemoto), nomeRemoto);
            tamanho >= 0) {
            return {tamanho, TnFonteTamanho::List};
        }
    } catch (const TnErroCurl& e) {
        qCDebug(LogEntrega).noquote() << "FTP: LIST não respondido:" << e.Mensagem();
    }
    return {};
}

void TnClienteFTP::Renomear(const QString& de, const QString& para) {
    ConferirNome(de);
    ConferirNome(para);
    qCDebug(LogEntrega).noquote() << "FTP: renomeando" << de << "para" << para;
    Comandos({QStringLiteral("RNFR ") + de, QStringLiteral("RNTO ") + para});
}

void TnClienteFTP::Apagar(const QString& nomeRemoto) {
    ConferirNome(nomeRemoto);
    qCDebug(LogEntrega).noquote() << "FTP: apagando" << nomeRemoto;
    Comandos({QStringLiteral("DELE ") + nomeRemoto});
}

QStringList TnClienteFTP::Listar() {
    QStringList nomes;
    for (const QByteArray& linha : Listagem(QString()).split('\n')) {
        QString nome = QString::fromUtf8(linha).trimmed();
        // Some servers answer NLST with paths.
        nome = nome.mid(nome.lastIndexOf(QLatin1Char('/')) + 1);
        if (!nome.isEmpty()) {
            nomes.append(nome);
        }
    }
    return nomes;
}

QByteArray TnClienteFTP::ListarFatos() {
    // Servers list only some facts unless asked; those without the owner
    // facts leave them out of the answer, those without OPTS refuse it.
    try {
        Comandos({QStringLiteral("OPTS MLST type;size;modify;unix.uid;unix.owner;")});
    } catch (const TnErroCurl& e) {
        qCDebug(LogEntrega).noquote() << "FTP: OPTS MLST não respondido:" << e.Mensagem();
    }
    return Listagem(QStringLiteral("MLSD"));
}

void TnClienteFTP::Comandos(const QStringList& comandos, QStringList* respostas) {
    Preparar(FPasta);
    CURL* h = Sessao().Handle();
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    if (respostas) {
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &JuntarLinha);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, respostas);
    }
    QList<QByteArray> linhas;
    curl_slist* lista = nullptr;
    for (const QString& comando : comandos) {
        linhas.append(comando.toUtf8());
        lista = curl_slist_append(lista, linhas.last().constData());
    }
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, lista);
    const auto soltar = [&] {
        curl_easy_setopt(h, CURLOPT_POSTQUOTE, nullptr);
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, nullptr);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, nullptr);
        curl_slist_free_all(lista);
    };
    try {
        Sessao().Executar();
    } catch (...) {
        soltar();
        throw;
    }
    soltar();
}

QByteArray TnClienteFTP::Listagem(const QString& comando) {
    Preparar(FPasta);
    CURL* h = Sessao().Handle();
    QByteArray dados;
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &TnLeituraCurl::Juntar);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &dados);
    const QByteArray pedido = comando.toUtf8();
    if (comando.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_DIRLISTONLY, 1L);
    } else {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, pedido.constData());
    }
    Sessao().Executar();
    return dados;
}

} // namespace tn::tornivo
