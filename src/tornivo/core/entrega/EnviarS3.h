#pragma once
// Upload of a run's archives to an S3-compatible bucket. Failures never stop
// the run: each becomes a line of the context's error report, beginning
// "S3: ". The status line shows "S3" once the bucket answered and "S3: " +
// the archive while it goes up, the progress bar its bytes; the context's
// cancel token breaks off the transfer under way (a multipart upload is
// aborted on the server).

#include "tornivo/core/entrega/TnClienteS3.h"
#include "tornivo/core/entrega/TnEnvioS3.h"
#include "tornivo/core/etapa/TnContextoEtapa.h"
#include "tornivo/core/trabalho/TnTrabalho.h"

#include <QString>
#include <QStringList>

namespace tn::tornivo {

// The job's S3 page, as typed.
struct TnConfigS3 {
    QString Endpoint;           // EditS3Endpoint
    QString Regiao;             // EditS3Regiao
    QString Bucket;             // EditS3Bucket
    QString Prefixo;            // EditS3Prefixo: "folder" inside the bucket
    QString Chave;              // EditS3Chave: access key id
    QString Segredo;            // EditS3Segredo: secret access key
    bool EstiloCaminho = false; // CheckBoxS3EstiloCaminho
    // Resolver overrides and trusted certificates (see TnConexaoS3).
    QStringList Resolver;
    QString CaminhoCA;
    TnOpcoesEnvioS3 Opcoes;
    // The job's settings file: its open multipart uploads are recorded
    // beside it (TnPendentesS3). Empty (a job never saved): no record.
    QString ArquivoTrabalho;

    static TnConfigS3 DoTrabalho(const TnTrabalho& trabalho);
    TnConexaoS3 Conexao() const;
};

// Sends FDirDestino + name for every name, in order, to prefix + name,
// replacing objects of the same names; an object appears under its name
// only once whole (S3 writes are all or nothing) and is confirmed by its
// size and ETag. A wrong key or secret, a missing bucket, an endpoint that
// does not answer add "S3: " + message and end the operation; a failed
// archive adds "S3: " + name + " " + message and the next one is sent.
// Once cancelled: "S3: " + name + " Envio cancelado pelo usuário." and no
// other is sent. Once the bucket answered, the uploads an earlier run of the
// job left open (killed during the parts) are aborted first, each with the
// note "S3: envio interrompido de " + key + " abortado". A record that
// cannot be read or written is an error line, and the upload goes on.
// Raises nothing.
void EnviarS3(const QStringList& nomes, const TnConfigS3& config, TnContextoEtapa& contexto);

} // namespace tn::tornivo
