/*
 * Lists the places a job delivers to, as a key and a function that opens the place. The key is a
 * normalised address: it drops repeated places within a job and lets retention see which other
 * jobs share one. LugaresRetencao goes through the local folders, then FTP, S3 and SFTP where the
 * job has them switched on. Building the list makes no folder object; that waits until Abrir is
 * called.
 */
#include "tornivo/core/retencao/TnLugaresRetencao.h"

#include "shared/programa/TnErro.h"
#include "tornivo/core/entrega/EnviarFTP.h"
#include "tornivo/core/entrega/EnviarSFTP.h"
#include "tornivo/core/entrega/TnDestinos.h"
#include "tornivo/core/retencao/TnPastaFTP.h"
#include "tornivo/core/retencao/TnPastaLocal.h"
#include "tornivo/core/retencao/TnPastaRetencaoS3.h"
#include "tornivo/core/retencao/TnPastaRetencaoSFTP.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace tn::tornivo {

namespace {

QString ChavePasta(const QString& linha) {
    // Resolves symbolic links and "..", so two paths to one folder give one key. The result is
    // empty when the folder doesn't exist, and then the cleaned text serves.
    const QString real = QFileInfo(linha).canonicalFilePath();
    return QStringLiteral("pasta:") + (real.isEmpty() ? QDir::cleanPath(linha) : real);
}

QString ChaveFTP(const TnConfigFTP& config) {
    bool doRaiz = false;
    const QStringList elementos = ElementosPastaFTP(config.Diretorio, &doRaiz);
    TnEnderecoServidor e;
    try {
        e = config.Conexao().Endereco;
    } catch (const TnErro&) {
        // A host no upload can use: the key still tells it from others.
        e.Host = config.Host;
    }
    // A folder not from the root is under the user's login folder.
    return QStringLiteral("ftp://%1@%2:%3%4%5")
        .arg(config.Usuario, e.Host.toLower())
        .arg(e.Porta)
        .arg(doRaiz ? QStringLiteral("/") : QStringLiteral("/~/"),
             elementos.join(QLatin1Char('/')));
}

// The server as the upload reaches it: https when no scheme is written, the
// scheme's own port when none is, no trailing "/", any case.
QString ServidorS3(const QString& endpoint) {
    QString texto = endpoint.trimmed();
    if (!texto.contains(QLatin1String("://"))) {
        texto.prepend(QLatin1String("https://"));
    }
    const QUrl url(texto);
    const QString esquema = url.scheme().toLower();
    // Text that doesn't parse as an address with a host still yields a key, so the place stays in
    // the list.
    if (!url.isValid() || url.host().isEmpty()) {
        return texto.toLower();
    }
    return QStringLiteral("%1://%2:%3")
        .arg(esquema, url.host().toLower())
        .arg(url.port(esquema == QLatin1String("http") ? 80 : 443));
}

// Only the server part is lowered; bucket and prefix keep their case, as S3 object keys are
// case-sensitive.
QString ChaveS3(const TnConfigS3& config) {
    return QStringLiteral("s3://%1/%2/%3")
        .arg(ServidorS3(config.Endpoint), config.Bucket, PrefixoS3(config.Prefixo));
}

QString ChaveSFTP(const TnConfigSFTP& config) {
    QString lugar;
    // The client's own description is preferred. When it cannot be had, host and folder as typed
    // make the key, so a bad setting doesn't abort the whole list.
    try {
        lugar = ClienteSFTP(config).Descricao();
    } catch (const TnErro&) {
        lugar = config.Host + QLatin1Char('/') + config.Diretorio;
    }
    return QStringLiteral("sftp://") + config.Usuario.trimmed() + QLatin1Char('@') + lugar;
}

// The first place with a key wins and the order is kept. Without this check, two destination lines
// naming one folder would have the rules applied there twice.
void Acrescentar(QList<TnLugarRetencao>& lugares, TnLugarRetencao lugar) {
    for (const TnLugarRetencao& l : lugares) {
        if (l.Chave == lugar.Chave) {
            return;
        }
    }
    lugares.append(std::move(lugar));
}

} // namespace

QList<TnLugarRetencao> LugaresRetencao(const TnTrabalho& trabalho) {
    QList<TnLugarRetencao> lugares;
    for (const QString& linha :
         TnDestinos::NormalizarDestinos(LinhasDoTexto(trabalho.EditDestino))) {
        if (linha.isEmpty()) {
            continue;
        }
        // The lambda copies the line, and the ones below copy their config, because they are
        // called after this function has returned.
        Acrescentar(lugares, {ChavePasta(linha), [linha]() -> std::unique_ptr<TnPastaRetencao> {
                                  return std::make_unique<TnPastaLocal>(linha);
                              }});
    }
    // A delivery that is switched off adds no place, so retention doesn't touch what earlier runs
    // left on that server.
    if (trabalho.CheckBoxCopiarServidor) {
        const TnConfigFTP config = TnConfigFTP::DoTrabalho(trabalho);
        Acrescentar(lugares, {ChaveFTP(config), [config]() -> std::unique_ptr<TnPastaRetencao> {
                                  return std::make_unique<TnPastaFTP>(config);
                              }});
    }
    if (trabalho.CheckBoxCopiarS3) {
        const TnConfigS3 config = TnConfigS3::DoTrabalho(trabalho);
        Acrescentar(lugares, {ChaveS3(config), [config]() -> std::unique_ptr<TnPastaRetencao> {
                                  return std::make_unique<TnPastaRetencaoS3>(config);
                              }});
    }
    if (trabalho.CheckBoxCopiarSftp) {
        const TnConfigSFTP config = TnConfigSFTP::DoTrabalho(trabalho);
        Acrescentar(lugares, {ChaveSFTP(config), [config]() -> std::unique_ptr<TnPastaRetencao> {
                                  return std::make_unique<TnPastaRetencaoSFTP>(config);
                              }});
    }
    return lugares;
}

} // namespace tn::tornivo
