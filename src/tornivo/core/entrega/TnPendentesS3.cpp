/*
 * Keeps a list of open uploads in a file of JSON lines. Acrescentar and Remover each read the
 * whole file with Ler, change the list in memory and hand it to Gravar, which replaces the file,
 * or deletes it once the list is empty. Reading and writing are separate steps with no lock
 * between them, so calls for one file must not overlap.
 */
#include "tornivo/core/entrega/TnPendentesS3.h"

#include "shared/arquivo/ArquivoExclusivo.h"
#include "shared/programa/TnErro.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tn::tornivo {

namespace {

QString Falha(const QString& caminho, const QString& motivo) {
    return QStringLiteral("Registro dos envios em partes %1: %2").arg(caminho, motivo);
}

} // namespace

TnPendentesS3 TnPendentesS3::DoTrabalho(const QString& arquivoTrabalho) {
    const QFileInfo info(arquivoTrabalho);
    // Only the last suffix is dropped: "/a/loja.sul.cfg" gives "/a/loja.sul.s3-pendentes".
    return TnPendentesS3(info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                         QStringLiteral(".s3-pendentes"));
}

QList<TnPendenteS3> TnPendentesS3::Ler() const {
    const QByteArray nome = QFile::encodeName(FCaminho);
    // With O_NOFOLLOW a symbolic link in the file's place makes the open fail, which ends in the
    // TnErro below instead of an empty list.
    const int fd = ::open(nome.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return {};
        }
        throw TnErro(Falha(FCaminho, QString::fromLocal8Bit(std::strerror(errno))));
    }
    QFile f;
    // From a successful open on, f owns the descriptor and closes it; after a failed one it must
    // be closed by hand.
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw TnErro(Falha(FCaminho, f.errorString()));
    }
    QList<TnPendenteS3> envios;
    for (const QByteArray& linha : f.readAll().split('\n')) {
        // A broken line, or the empty piece after the last line break, parses to an empty object
        // and is dropped by the check below.
        const QJsonObject o = QJsonDocument::fromJson(linha).object();
        TnPendenteS3 e;
        e.Endpoint = o.value(QStringLiteral("endpoint")).toString();
        e.Bucket = o.value(QStringLiteral("bucket")).toString();
        e.Chave = o.value(QStringLiteral("chave")).toString();
        e.UploadId = o.value(QStringLiteral("uploadId")).toString().toLatin1();
        if (!e.Bucket.isEmpty() && !e.Chave.isEmpty() && !e.UploadId.isEmpty()) {
            envios.append(e);
        }
    }
    return envios;
}

void TnPendentesS3::Acrescentar(const TnPendenteS3& envio) const {
    // An unreadable file raises here, before Gravar could replace it and lose its entries.
    QList<TnPendenteS3> envios = Ler();
    envios.append(envio);
    Gravar(envios);
}

void TnPendentesS3::Remover(const QByteArray& uploadId) const {
    QList<TnPendenteS3> envios = Ler();
    if (envios.removeIf([&](const TnPendenteS3& e) { return e.UploadId == uploadId; }) > 0) {
        Gravar(envios);
    }
}

void TnPendentesS3::Gravar(const QList<TnPendenteS3>& envios) const {
    // What a run killed between writing and renaming left holds nothing
    // this file does not.
    RemoverTemporariosMortos(FCaminho);
    if (envios.isEmpty()) {
        // A file already gone is the wanted result, so ENOENT is no error.
        if (::unlink(QFile::encodeName(FCaminho).constData()) != 0 && errno != ENOENT) {
            throw TnErro(Falha(FCaminho, QString::fromLocal8Bit(std::strerror(errno))));
        }
        return;
    }
    QByteArray dados;
    for (const TnPendenteS3& e : envios) {
        QJsonObject o;
        o.insert(QStringLiteral("endpoint"), e.Endpoint);
        o.insert(QStringLiteral("bucket"), e.Bucket);
        o.insert(QStringLiteral("chave"), e.Chave);
        o.insert(QStringLiteral("uploadId"), QString::fromLatin1(e.UploadId));
        // JSON escapes line breaks inside strings, so each upload stays on one line, as the split
        // in Ler needs.
        dados += QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
    }
    QString erro;
    if (!GravarArquivoNovo(FCaminho, dados, &erro)) {
        throw TnErro(Falha(FCaminho, erro));
    }
}

} // namespace tn::tornivo
