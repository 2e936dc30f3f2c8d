#include "tornivo/core/entrega/TnClienteFTP.h"

#include "tornivo/core/entrega/LogEntrega.h"

#include <QDir>
#include <QFile>

namespace tn::tornivo {

namespace {

// Big reads keep the per-call overhead of the library small on fast links.
constexpr long TamanhoBufferEnvio = 2 * 1024 * 1024;

struct TnLeitura {
    QFile* Arquivo = nullptr;
    bool Falhou = false;
    QString Motivo;
};

size_t Ler(char* destino, size_t tamanho, size_t quantos, void* dados) {
    auto* leitura = static_cast<TnLeitura*>(dados);
    const qint64 n = leitura->Arquivo->read(destino, static_cast<qint64>(tamanho * quantos));
    if (n < 0) {
        leitura->Falhou = true;
        leitura->Motivo = leitura->Arquivo->errorString();
        return CURL_READFUNC_ABORT;
    }
    return static_cast<size_t>(n);
}

size_t Descartar(char*, size_t tamanho, size_t quantos, void*) {
    return tamanho * quantos;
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
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Descartar);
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

void TnClienteFTP::Enviar(const QString& arquivoLocal, const QString& nomeRemoto,
                          const Progresso& progresso) {
    QFile arquivo(arquivoLocal);
    if (!arquivo.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        throw TnErroArquivoLocal(
            QStringLiteral("Não foi possível abrir o arquivo %1: %2")
                .arg(QDir::toNativeSeparators(arquivoLocal), arquivo.errorString()));
    }
    TnLeitura leitura{&arquivo, false, {}};
    qCDebug(LogEntrega).noquote() << QStringLiteral("FTP: enviando %1 (%2 bytes) como %3 em %4")
                                         .arg(QDir::toNativeSeparators(arquivoLocal))
                                         .arg(arquivo.size())
                                         .arg(nomeRemoto, QString::fromUtf8(FPasta));
    Preparar(FPasta + CodificarElementoUrl(nomeRemoto));
    CURL* h = Sessao().Handle();
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(arquivo.size()));
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &Ler);
    curl_easy_setopt(h, CURLOPT_READDATA, &leitura);
    curl_easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, TamanhoBufferEnvio);
    if (progresso) {
        Sessao().DefinirProgresso(
            [&progresso](qint64 enviados, qint64) { return progresso(enviados); });
    }
    try {
        Sessao().Executar();
    } catch (const TnErroCurl& e) {
        qCDebug(LogEntrega).noquote()
            << "FTP: falhou o envio de" << nomeRemoto << '-' << e.Mensagem();
        Sessao().DefinirProgresso({});
        if (leitura.Falhou) {
            throw TnErroCurl(QStringLiteral("Não foi possível ler o arquivo %1: %2")
                                 .arg(QDir::toNativeSeparators(arquivoLocal), leitura.Motivo),
                             CURLE_READ_ERROR);
        }
        throw;
    }
    Sessao().DefinirProgresso({});
    qCDebug(LogEntrega).noquote() << "FTP: enviado" << nomeRemoto;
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

void TnClienteFTP::Apagar(const QString& nomeRemoto) {
    const QString comando = QStringLiteral("DELE ") + nomeRemoto;
    if (comando.contains(QLatin1Char('\r')) || comando.contains(QLatin1Char('\n'))) {
        throw TnErroCurl(QStringLiteral("Nome de arquivo inválido"), CURLE_URL_MALFORMAT);
    }
    qCDebug(LogEntrega).noquote() << "FTP: apagando" << nomeRemoto;
    Preparar(FPasta);
    CURL* h = Sessao().Handle();
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    const QByteArray linha = comando.toUtf8();
    curl_slist* lista = curl_slist_append(nullptr, linha.constData());
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, lista);
    try {
        Sessao().Executar();
    } catch (...) {
        curl_easy_setopt(h, CURLOPT_POSTQUOTE, nullptr);
        curl_slist_free_all(lista);
        throw;
    }
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, nullptr);
    curl_slist_free_all(lista);
}

} // namespace tn::tornivo
