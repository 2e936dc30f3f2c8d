#pragma once
// The upload of one local file to one object, confirmed. A file up to
// LimiteUnico goes in a single PUT; a larger one in parts of TamanhoParte,
// Paralelas of them on their way at once, each on a handle and thread of its
// own. A part that fails is sent again by itself, up to Tentativas times in
// all; when one cannot be sent, or the user cancels, the multipart upload is
// aborted, so no parts stay behind on the server. Every body carries its
// Content-MD5 and its SHA-256 in the signature, and the ETag of each reply is
// checked. At the end a HEAD must show the local size and the ETag this body
// gives: the MD5 of the whole file, or for a multipart object the MD5 of the
// parts' MD5s followed by "-" and the part count (servers give one or the
// other; the whole file's MD5 of a multipart upload is taken only when the
// server shows that form, by reading the file again). Errors:
// TnErroArquivoLocal (nothing was sent), TnErroCurl or TnErroS3,
// TnCanceladoS3.

#include "tornivo/core/entrega/TnClienteS3.h"
#include "tornivo/core/etapa/TnCancelamento.h"

#include <QString>

#include <functional>

namespace tn::tornivo {

struct TnCanceladoS3 {};

struct TnOpcoesEnvioS3 {
    qint64 LimiteUnico = 64LL * 1024 * 1024;
    qint64 TamanhoParte = 64LL * 1024 * 1024;
    int Paralelas = 4;
    int Tentativas = 3;
};

// How the ETag of an object was confirmed.
enum class TnConferenciaS3 { Md5, Partes };

class TnEnvioS3 {
public:
    using Progresso = std::function<void(qint64 enviados, qint64 total)>;
    // A line for the status (a part sent again); never an error line.
    using Nota = std::function<void(const QString&)>;

    TnEnvioS3(TnClienteS3& cliente, TnOpcoesEnvioS3 opcoes, const TnCancelamento& cancelamento,
              Progresso progresso, Nota nota);

    // Told a multipart upload's id on the caller's thread once the upload is
    // open (before its first part) and again, aberto false, once it is
    // closed: completed, or aborted on the server. An abort that failed
    // leaves it open. Must not throw.
    using Registro =
        std::function<void(const QString& chave, const QByteArray& uploadId, bool aberto)>;
    void Registrar(Registro registro) { FRegistro = std::move(registro); }

    // Called on the caller's thread only; returns how the ETag was checked.
    TnConferenciaS3 Enviar(const QString& local, const QString& chave);

    // The part size for a file: TamanhoParte, grown in whole MiB when the
    // file would need more than 10,000 parts (the protocol's limit).
    static qint64 TamanhoParte(qint64 tamanhoArquivo, qint64 pedido);

private:
    TnConferenciaS3 EnviarUnico(const QString& local, const QString& chave, qint64 tamanho);
    TnConferenciaS3 EnviarPartes(const QString& local, const QString& chave, qint64 tamanho);
    // md5Inteiro gives the whole file's hex MD5; asked only when the server's
    // ETag has that form.
    void Conferir(const QString& chave, qint64 tamanho,
                  const std::function<QByteArray()>& md5Inteiro, const QByteArray& etagPartes,
                  TnConferenciaS3* como);

    TnClienteS3& FCliente;
    TnOpcoesEnvioS3 FOpcoes;
    const TnCancelamento& FCancelamento;
    Progresso FProgresso;
    Nota FNota;
    Registro FRegistro;
};

// The ETag of a multipart object: MD5 of the parts' raw MD5s + "-" + count.
QByteArray ETagPartesS3(const QByteArrayList& md5Partes);

} // namespace tn::tornivo
