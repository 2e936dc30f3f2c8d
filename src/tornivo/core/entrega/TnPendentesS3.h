#pragma once
// The multipart uploads of a job that are open on a server, in
// "<job>.s3-pendentes" beside the job's settings file: one JSON line each
// with the endpoint, the bucket, the object key and the UploadId (no key
// pair). An upload is written here before its first part and taken off once
// completed or aborted, so a run killed meanwhile leaves its name for the
// next run of the job to abort; uploads this file does not name (another
// job's, another program's) are never touched. The file is private (0600),
// made new and replaced whole (a temporary renamed over it), never written
// through a link; it goes when no upload is left. Runs of one job never
// overlap (the job's lock), so one writer at a time. Errors: TnErro with a
// Portuguese message naming the file.

#include <QByteArray>
#include <QList>
#include <QString>

namespace tn::tornivo {

struct TnPendenteS3 {
    QString Endpoint;
    QString Bucket;
    QString Chave;
    QByteArray UploadId;
};

class TnPendentesS3 {
public:
    explicit TnPendentesS3(QString caminho) : FCaminho(std::move(caminho)) {}
    // "<folder>/<job's base name>.s3-pendentes".
    static TnPendentesS3 DoTrabalho(const QString& arquivoTrabalho);

    const QString& Caminho() const { return FCaminho; }
    // The uploads named; none when the file is not there. Lines that are
    // not an upload are skipped.
    QList<TnPendenteS3> Ler() const;
    void Acrescentar(const TnPendenteS3& envio) const;
    // Takes off the upload of that id (nothing when it is not named).
    void Remover(const QByteArray& uploadId) const;

private:
    void Gravar(const QList<TnPendenteS3>& envios) const;

    QString FCaminho;
};

} // namespace tn::tornivo
