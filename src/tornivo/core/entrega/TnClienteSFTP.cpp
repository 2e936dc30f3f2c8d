/*
 * Each SFTP operation runs as one transfer on a single libcurl handle: uploads and listings
 * address a URL, while mkdir, rename and rm travel as quote commands on a request without a body.
 * An operation calls Preparar, which resets the handle and sets the shared options, then adds its
 * own options and runs Executar, which rewords some failures. Conectar must come first, since
 * Sessao throws while FCurl is null. The folder stays a list of elements and is spelled in two
 * ways, encoded for URLs and quoted for commands.
 */
#include "tornivo/core/entrega/TnClienteSFTP.h"

#include "tornivo/core/entrega/LogEntrega.h"
#include "tornivo/core/entrega/TnArquivoEnvio.h"
#include "tornivo/core/entrega/TnLeituraCurl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tn::tornivo {

namespace {

// A name that would leave the folder or end a command early.
void ConferirNome(const QString& nome) {
    // An empty name is refused too: Argumento would then give the folder itself, and Apagar or
    // Renomear would act on that.
    if (nome.isEmpty() || nome.contains(QLatin1Char('/')) || nome.contains(QLatin1Char('\r')) ||
        nome.contains(QLatin1Char('\n')) || nome.contains(QChar(0))) {
        throw TnErroCurl(QStringLiteral("Nome de arquivo inválido"), CURLE_URL_MALFORMAT);
    }
}

// An argument of libcurl's SFTP commands: in double quotes, with the quote
// and the backslash escaped, so blanks in a name are part of it.
QString Aspas(QString texto) {
    // The backslash goes first, or those added before quotes would be doubled: a"b must become
    // a\"b, not a\\"b, where the quote would end the argument.
    texto.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    texto.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + texto + QLatin1Char('"');
}

} // namespace

TnClienteSFTP::TnClienteSFTP(TnConexaoSFTP conexao, QStringList pasta, bool doRaiz)
    : FConexao(std::move(conexao)), FPasta(std::move(pasta)), FDoRaiz(doRaiz) {
    if (FConexao.HostsConhecidos.isEmpty()) {
        FConexao.HostsConhecidos = QDir::homePath() + QStringLiteral("/.ssh/known_hosts");
    }
}

TnClienteSFTP::~TnClienteSFTP() = default;

TnCurl& TnClienteSFTP::Sessao() {
    if (!FCurl) {
        throw TnErroCurl(QStringLiteral("Não conectado ao servidor SFTP"), CURLE_FAILED_INIT);
    }
    return *FCurl;
}

QByteArray TnClienteSFTP::UrlPasta() const {
    // "/~/" is the library's spelling of the login folder.
    QByteArray url = FDoRaiz ? QByteArray("/") : QByteArray("/~/");
    for (const QString& elemento : FPasta) {
        // Elements are encoded one by one, so the "/" added here stays a separator. {"a","b"} from
        // the login folder gives "/~/a/b/"; the final "/" makes libcurl list a directory and lets
        // Enviar append a name.
        url += CodificarElementoUrl(elemento) + '/';
    }
    return url;
}

QString TnClienteSFTP::Argumento(const QString& nome) const {
    // A relative path is taken from the login folder by the server.
    QStringList partes = FPasta;
    if (!nome.isEmpty()) {
        partes.append(nome);
    }
    // With {"a","b"} and "c.txt" this gives "/a/b/c.txt" from the root and "a/b/c.txt" otherwise,
    // quotes included.
    return Aspas((FDoRaiz ? QStringLiteral("/") : QString()) + partes.join(QLatin1Char('/')));
}

QString TnClienteSFTP::Descricao() const {
    QString texto = FConexao.Endereco.Host;
    if (FConexao.Endereco.Porta != 22) {
        texto += QLatin1Char(':') + QString::number(FConexao.Endereco.Porta);
    }
    return texto + (FDoRaiz ? QStringLiteral("/") : QStringLiteral("/~/")) +
           FPasta.join(QLatin1Char('/'));
}

void TnClienteSFTP::Preparar(const QByteArray& caminhoUrl) {
    TnCurl& curl = Sessao();
    // The reset comes before any option, so that nothing from the previous operation, such as
    // NOBODY or the pointer to Listar's local buffer, reaches this one.
    curl.Reiniciar();
    CURL* h = curl.Handle();
    const QByteArray url = FConexao.Endereco.Url("sftp") + caminhoUrl;
    // libcurl copies string options, so the local byte arrays here may end with their blocks.
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    const QByteArray usuario = FConexao.Usuario.toUtf8();
    curl_easy_setopt(h, CURLOPT_USERNAME, usuario.constData());
    if (!FConexao.Chave.isEmpty()) {
        const QByteArray chave = QFile::encodeName(FConexao.Chave);
        const QByteArray senhaChave = FConexao.SenhaChave.toUtf8();
        // With a key file, only public key login is offered; Senha is not tried as a fallback.
        curl_easy_setopt(h, CURLOPT_SSH_AUTH_TYPES, static_cast<long>(CURLSSH_AUTH_PUBLICKEY));
        curl_easy_setopt(h, CURLOPT_SSH_PRIVATE_KEYFILE, chave.constData());
        // Empty: the public half is derived from the private key, never
        // looked for in the home folder.
        curl_easy_setopt(h, CURLOPT_SSH_PUBLIC_KEYFILE, "");
        curl_easy_setopt(h, CURLOPT_KEYPASSWD,
                         senhaChave.isEmpty() ? nullptr : senhaChave.constData());
    } else {
        const QByteArray senha = FConexao.Senha.toUtf8();
        // Keyboard-interactive is offered as well, because some servers ask for the password only
        // that way.
        curl_easy_setopt(h, CURLOPT_SSH_AUTH_TYPES,
                         static_cast<long>(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
        curl_easy_setopt(h, CURLOPT_PASSWORD, senha.constData());
    }
    FHosts.Ligar(h, FConexao.HostsConhecidos, FConexao.Endereco.Host, FConexao.Endereco.Porta);
    curl_easy_setopt(h, CURLOPT_NEW_FILE_PERMS, 0600L);
    curl_easy_setopt(h, CURLOPT_NEW_DIRECTORY_PERMS, 0700L);
    // Without a write function libcurl prints received data to stdout. Listar replaces this one
    // after Preparar.
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &TnLeituraCurl::Descartar);
    // Zero leaves libcurl's own connection timeout in force.
    if (FTempoConexao > 0) {
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, FTempoConexao);
    }
}

void TnClienteSFTP::Executar() {
    try {
        Sessao().Executar();
    } catch (const TnErroCurl& e) {
        // A host key refusal is looked at first, so its specific text replaces libcurl's general
        // error.
        if (!FHosts.Recusa().isEmpty()) {
            throw TnErroCurl(FHosts.Recusa(), CURLE_PEER_FAILED_VERIFICATION);
        }
        if (e.Codigo() == CURLE_LOGIN_DENIED && !FConexao.Chave.isEmpty()) {
            throw TnErroCurl(
                QStringLiteral("Login recusado com a chave %1: ela não está autorizada para o "
                               "usuário %2 no servidor, ou a senha da chave está errada")
                    .arg(QDir::toNativeSeparators(FConexao.Chave), FConexao.Usuario),
                CURLE_LOGIN_DENIED);
        }
        throw;
    }
}

void TnClienteSFTP::Conectar() {
    qCDebug(LogEntrega).noquote() << QStringLiteral("SFTP: conectando a %1:%2 como %3 (%4)")
                                         .arg(FConexao.Endereco.Host)
                                         .arg(FConexao.Endereco.Porta)
                                         .arg(FConexao.Usuario,
                                              FConexao.Chave.isEmpty()
                                                  ? QStringLiteral("senha")
                                                  : QStringLiteral("chave ") + FConexao.Chave);
    // Checked before connecting, so an unreadable key file is reported by name and not as a
    // refused login.
    if (!FConexao.Chave.isEmpty() && !QFileInfo(FConexao.Chave).isReadable()) {
        throw TnErroCurl(QStringLiteral("Não foi possível ler a chave privada %1")
                             .arg(QDir::toNativeSeparators(FConexao.Chave)),
                         CURLE_LOGIN_DENIED);
    }
    FCurl = std::make_unique<TnCurl>();
    FCurl->OcultarNasMensagens(FConexao.Senha);
    FCurl->OcultarNasMensagens(FConexao.SenhaChave);
    try {
        Preparar("/~/");
        // Without a body the request ends after connecting and logging in, with no listing
        // fetched.
        curl_easy_setopt(FCurl->Handle(), CURLOPT_NOBODY, 1L);
        Executar();
    } catch (...) {
        // Dropping the handle keeps Conectado() false after a failed login.
        FCurl.reset();
        throw;
    }
}

void TnClienteSFTP::Desconectar() {
    if (FCurl) {
        qCDebug(LogEntrega) << "SFTP: desconectando";
    }
    FCurl.reset();
}

QList<TnItemListagem> TnClienteSFTP::CriarPasta() {
    QStringList comandos;
    QStringList caminho;
    for (const QString& elemento : FPasta) {
        // The path grows by one element per command, parents first, since mkdir makes a single
        // level: {"a","b"} gives mkdir "a", then mkdir "a/b".
        caminho.append(elemento);
        // "*": a folder that is already there is no failure.
        comandos.append(
            QStringLiteral("*mkdir ") +
            Aspas((FDoRaiz ? QStringLiteral("/") : QString()) + caminho.join(QLatin1Char('/'))));
    }
    if (!comandos.isEmpty()) {
        Comandos(comandos);
    }
    // "*" also hides real mkdir failures, such as a denied permission, so the listing is what
    // proves the folder usable.
    return Listar();
}

QList<TnItemListagem> TnClienteSFTP::Listar() {
    Preparar(UrlPasta());
    QByteArray dados;
    // Set after Preparar, which would otherwise put Descartar back and lose the listing.
    curl_easy_setopt(Sessao().Handle(), CURLOPT_WRITEFUNCTION, &TnLeituraCurl::Juntar);
    curl_easy_setopt(Sessao().Handle(), CURLOPT_WRITEDATA, &dados);
    Executar();
    return LerListagemLonga(dados, QDateTime::currentDateTime());
}

qint64 TnClienteSFTP::Enviar(const QString& arquivoLocal, const QString& nomeRemoto,
                             const Progresso& progresso) {
    ConferirNome(nomeRemoto);
    TnArquivoEnvio arquivo(arquivoLocal);
    qCDebug(LogEntrega).noquote() << QStringLiteral("SFTP: enviando %1 (%2 bytes) como %3")
                                         .arg(QDir::toNativeSeparators(arquivoLocal))
                                         .arg(arquivo.Tamanho())
                                         .arg(nomeRemoto);
    Preparar(UrlPasta() + CodificarElementoUrl(nomeRemoto));
    // libcurl makes missing folders of the path itself, so an upload does not depend on
    // CriarPasta.
    curl_easy_setopt(Sessao().Handle(), CURLOPT_FTP_CREATE_MISSING_DIRS,
                     static_cast<long>(CURLFTP_CREATE_DIR));
    // The transfer runs through this class's Executar, so upload failures get the same host key
    // and login messages.
    return arquivo.Enviar(Sessao(), progresso, [this] { Executar(); });
}

qint64 TnClienteSFTP::Tamanho(const QString& nome) {
    // Each call fetches the whole listing. A folder of that name is skipped, and an empty file
    // gives 0, not -1.
    for (const TnItemListagem& item : Listar()) {
        if (item.Arquivo && item.Nome == nome) {
            return item.Tamanho;
        }
    }
    return -1;
}

void TnClienteSFTP::Renomear(const QString& de, const QString& para) {
    ConferirNome(de);
    ConferirNome(para);
    qCDebug(LogEntrega).noquote() << "SFTP: renomeando" << de << "para" << para;
    // Both names carry the full folder path, because Comandos works from the login folder, not
    // from FPasta.
    Comandos({QStringLiteral("rename ") + Argumento(de) + QLatin1Char(' ') + Argumento(para)});
}

void TnClienteSFTP::Apagar(const QString& nome) {
    ConferirNome(nome);
    qCDebug(LogEntrega).noquote() << "SFTP: apagando" << nome;
    // No "*" here: a failed removal, as of a missing file, throws.
    Comandos({QStringLiteral("rm ") + Argumento(nome)});
}

void TnClienteSFTP::Comandos(const QStringList& comandos) {
    Preparar("/~/");
    CURL* h = Sessao().Handle();
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    QList<QByteArray> linhas;
    curl_slist* lista = nullptr;
    for (const QString& comando : comandos) {
        linhas.append(comando.toUtf8());
        lista = curl_slist_append(lista, linhas.last().constData());
    }
    // libcurl runs these after login and stops at the first failure not marked "*".
    curl_easy_setopt(h, CURLOPT_QUOTE, lista);
    // libcurl keeps the list by pointer, so it must outlive Executar; the option is cleared before
    // the list is freed, on success and on failure alike.
    const auto soltar = [&] {
        curl_easy_setopt(h, CURLOPT_QUOTE, nullptr);
        curl_slist_free_all(lista);
    };
    try {
        Executar();
    } catch (...) {
        soltar();
        throw;
    }
    soltar();
}

} // namespace tn::tornivo
