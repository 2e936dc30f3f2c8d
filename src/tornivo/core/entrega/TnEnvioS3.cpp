/*
 * Sends one local file to an object store and confirms what arrived there. Enviar picks the path
 * by size: EnviarUnico reads the file into memory and puts it in one request, while EnviarPartes
 * opens a multipart upload, lets several threads run Trabalhar, and then completes or aborts it.
 * The threads meet in one TnPartilha, from which the calling thread reads progress and notes, so
 * the callbacks run on that thread alone. Both paths end in Conferir, which compares the server's
 * size and ETag with the local ones.
 */
#include "tornivo/core/entrega/TnEnvioS3.h"

#include "tornivo/core/entrega/LogEntrega.h"
#include "tornivo/core/entrega/TnAssinaturaS3.h"
#include "tornivo/core/entrega/TnClienteFTP.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tn::tornivo {

namespace {

constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 PartesMaximas = 10000;

// The raw 16 bytes, not hex: ETagPartesS3 hashes digests in this form.
QByteArray Md5(QByteArrayView dados) {
    return QCryptographicHash::hash(dados, QCryptographicHash::Md5);
}

// Brings an ETag to the form toHex gives, bare and in lower case, so that the two can be compared
// as bytes.
QByteArray SemAspas(QByteArray etag) {
    return etag.replace('"', QByteArray()).trimmed().toLower();
}

// Into a buffer kept from part to part: a fresh 64 MiB block per part is
// a fresh set of pages for the kernel to hand out and clear.
QByteArrayView LerTrecho(QFile& arquivo, qint64 inicio, qint64 tamanho, QByteArray& buffer) {
    // The buffer grows but never shrinks, so a shorter last part reuses it and the returned view
    // covers just its first bytes. The view holds until the next call with the same buffer.
    if (buffer.size() < tamanho) {
        buffer = QByteArray(static_cast<qsizetype>(tamanho), Qt::Uninitialized);
    }
    if (!arquivo.seek(inicio) || arquivo.read(buffer.data(), tamanho) != tamanho) {
        throw TnErroArquivoLocal(QStringLiteral("Não foi possível ler o arquivo local: ") +
                                 arquivo.errorString());
    }
    return QByteArrayView(buffer.constData(), static_cast<qsizetype>(tamanho));
}

// The MD5 of the whole file, read again from the disk: only a server that
// gives a multipart object the plain MD5 of its bytes needs it, so it is not
// paid for while the parts go.
QByteArray Md5Arquivo(const QString& local) {
    QFile arquivo(local);
    QCryptographicHash md5(QCryptographicHash::Md5);
    if (!arquivo.open(QIODevice::ReadOnly) || !md5.addData(&arquivo) ||
        arquivo.error() != QFileDevice::NoError) {
        // Not a TnErroArquivoLocal, which tells the caller that nothing was sent: at this point
        // the object is already on the server.
        throw TnErroCurl(QStringLiteral("Não foi possível ler de novo o arquivo local para "
                                        "conferir o ETag do servidor: ") +
                             arquivo.errorString(),
                         CURLE_READ_ERROR);
    }
    return md5.result().toHex();
}

void AbrirLocal(QFile& arquivo) {
    if (!arquivo.open(QIODevice::ReadOnly)) {
        throw TnErroArquivoLocal(QStringLiteral("Não foi possível ler o arquivo local: ") +
                                 arquivo.errorString());
    }
}

// Statuses a second try cannot change: the key, the secret, the bucket.
bool VaiSeRepetir(const TnErroCurl& e) {
    if (const auto* s3 = dynamic_cast<const TnErroS3*>(&e)) {
        return s3->Status() != 403 && s3->Status() != 404 && s3->Status() != 400;
    }
    return e.Codigo() != CURLE_ABORTED_BY_CALLBACK && e.Codigo() != CURLE_URL_MALFORMAT;
}

// What the threads of one multipart upload share; the caller's thread reads
// the progress and the notes while they work.
struct TnPartilha {
    QString Local;
    QString Chave;
    QByteArray UploadId;
    qint64 Tamanho = 0;
    // Bytes in every part but the last, which may be shorter.
    qint64 Parte = 0;
    int Partes = 0;
    // Index of the next part nobody has taken. Each thread draws from it with ++, so no part goes
    // to two threads.
    std::atomic<int> Proxima{0};
    std::atomic<bool> Parar{false};
    std::atomic<qint64> Concluidos{0};
    // Bytes sent of the part each thread has in hand, one slot per thread; Concluidos holds the
    // parts that are done.
    std::vector<std::atomic<qint64>> EmCurso;
    // Guards Md5s, ETags, Notas and the two errors while the threads run. Once they are joined,
    // the caller's thread reads them without it.
    std::mutex Trava;
    QByteArrayList Md5s;
    QByteArrayList ETags;
    QStringList Notas;
    std::optional<TnErroCurl> ErroRede;
    std::optional<TnErroArquivoLocal> ErroLocal;

    // The first failure is the one reported; every thread then stops.
    template <class E> void Falhar(std::optional<E>& onde, const E& e) {
        std::lock_guard trava(Trava);
        // Failures after the first are mostly its echo, since setting Parar makes the other
        // transfers break off.
        if (!ErroRede && !ErroLocal) {
            onde = e;
        }
        Parar = true;
    }
    void Falhar(const TnErroCurl& e) { Falhar(ErroRede, e); }
    void FalharLocal(const TnErroArquivoLocal& e) { Falhar(ErroLocal, e); }
};

// The body of one thread; eu is its slot in EmCurso. The curl handle and the QFile are its own,
// because a curl handle may not be used by two threads at once and a QFile has a single read
// position.
void Trabalhar(TnClienteS3& cliente, const TnOpcoesEnvioS3& opcoes,
               const TnCancelamento& cancelamento, TnPartilha& p, int eu) {
    try {
        TnCurl curl;
        cliente.Preparar(curl);
        curl.DefinirProgresso([&](qint64 enviados, qint64) {
            p.EmCurso[eu] = enviados;
            // False breaks off the transfer, so a cancel or a failure in another thread need not
            // wait for the end of a large part.
            return !cancelamento.Cancelado() && !p.Parar;
        });
        QFile arquivo(p.Local);
        AbrirLocal(arquivo);
        QByteArray buffer;
        for (int i = p.Proxima++; i < p.Partes && !p.Parar && !cancelamento.Cancelado();
             i = p.Proxima++) {
            // For 150 MiB in parts of 64, index 2 starts at 128 MiB and min leaves it the
            // remaining 22.
            const qint64 inicio = p.Parte * i;
            const QByteArrayView dados =
                LerTrecho(arquivo, inicio, std::min(p.Parte, p.Tamanho - inicio), buffer);
            // Worked out once per part, outside the retry loop: every try sends the same bytes.
            const TnResumosS3 resumos = ResumosS3(dados);
            {
                // The threads write different elements, but the non-const operator[] of a Qt list
                // may detach the whole list, so even these writes take the lock.
                std::lock_guard trava(p.Trava);
                p.Md5s[i] = resumos.Md5;
            }
            for (int tentativa = 1;; ++tentativa) {
                try {
                    // Part numbers start at 1 in the protocol, hence i + 1 here and in the
                    // messages.
                    const QByteArray etag = cliente.EnviarParte(
                        curl, p.Chave, p.UploadId, i + 1, dados, resumos.Md5, resumos.Sha256Hex);
                    if (SemAspas(etag) != resumos.Md5.toHex()) {
                        throw TnErroCurl(QStringLiteral("A parte %1 chegou diferente ao servidor "
                                                        "(ETag %2)")
                                             .arg(i + 1)
                                             .arg(QString::fromLatin1(etag)),
                                         CURLE_PARTIAL_FILE);
                    }
                    std::lock_guard trava(p.Trava);
                    p.ETags[i] = etag;
                    break;
                } catch (const TnErroCurl& e) {
                    // The bytes of the failed try leave the sum, or the resend would count them
                    // twice.
                    p.EmCurso[eu] = 0;
                    // Leaves without recording an error: after a cancel the token itself tells
                    // EnviarPartes, and after Parar the failure that set it is already stored.
                    if (cancelamento.Cancelado() || p.Parar) {
                        return;
                    }
                    if (tentativa >= opcoes.Tentativas || !VaiSeRepetir(e)) {
                        p.Falhar(
                            TnErroCurl(QStringLiteral("Parte %1 de %2: ").arg(i + 1).arg(p.Partes) +
                                           e.Mensagem(),
                                       e.Codigo()));
                        return;
                    }
                    // Queued, not shown: FNota may run on the caller's thread only, which collects
                    // these in its waiting loop.
                    std::lock_guard trava(p.Trava);
                    p.Notas << QStringLiteral("parte %1 de %2 falhou (%3); enviando de novo")
                                   .arg(i + 1)
                                   .arg(p.Partes)
                                   .arg(e.Mensagem());
                }
            }
            // The slot is cleared before the part is added to Concluidos. The reader loads
            // Concluidos first, so it may miss a part for a moment but never counts one twice.
            p.EmCurso[eu] = 0;
            p.Concluidos += static_cast<qint64>(dados.size());
        }
    } catch (const TnErroArquivoLocal& e) {
        p.FalharLocal(e);
    } catch (const TnErroCurl& e) {
        p.Falhar(e);
    } catch (const std::exception& e) {
        // Nothing may leave a thread: the upload would end the program.
        p.Falhar(TnErroCurl(QString::fromLocal8Bit(e.what()), CURLE_OUT_OF_MEMORY));
    }
}

} // namespace

// For 3 parts the MD5 is taken over 48 bytes, the digests in part order, and the result is 32 hex
// digits and "-3".
QByteArray ETagPartesS3(const QByteArrayList& md5Partes) {
    return Md5(md5Partes.join()).toHex() + '-' + QByteArray::number(md5Partes.size());
}

// The client and the cancel token are kept by reference and must outlive this object. progresso
// and nota are called without a test, so neither may be empty; a Registro is optional.
TnEnvioS3::TnEnvioS3(TnClienteS3& cliente, TnOpcoesEnvioS3 opcoes,
                     const TnCancelamento& cancelamento, Progresso progresso, Nota nota)
    : FCliente(cliente), FOpcoes(opcoes), FCancelamento(cancelamento),
      FProgresso(std::move(progresso)), FNota(std::move(nota)) {}

qint64 TnEnvioS3::TamanhoParte(qint64 tamanhoArquivo, qint64 pedido) {
    qint64 parte = std::max<qint64>(pedido, 1);
    if ((tamanhoArquivo + parte - 1) / parte > PartesMaximas) {
        // Rounds up twice, to bytes per part and then to whole MiB. With 64 MiB asked, 1 TiB would
        // need 16384 parts; divided by 10000 it is about 104.9 MiB, which becomes 105 and gives
        // 9987 parts.
        parte = ((tamanhoArquivo + PartesMaximas - 1) / PartesMaximas + MiB - 1) / MiB * MiB;
    }
    return parte;
}

TnConferenciaS3 TnEnvioS3::Enviar(const QString& local, const QString& chave) {
    const QFileInfo info(local);
    if (!info.isFile()) {
        throw TnErroArquivoLocal(QStringLiteral("Arquivo local não encontrado"));
    }
    const qint64 tamanho = info.size();
    // A file of exactly the limit still goes whole. With a limit of 0 or more so does an empty
    // file, which would have no parts to send.
    if (tamanho <= FOpcoes.LimiteUnico) {
        return EnviarUnico(local, chave, tamanho);
    }
    return EnviarPartes(local, chave, tamanho);
}

TnConferenciaS3 TnEnvioS3::EnviarUnico(const QString& local, const QString& chave, qint64 tamanho) {
    QFile arquivo(local);
    AbrirLocal(arquivo);
    QByteArray buffer;
    const QByteArrayView dados = LerTrecho(arquivo, 0, tamanho, buffer);
    const TnResumosS3 resumos = ResumosS3(dados);
    TnCurl& curl = FCliente.Sessao();
    // The callback refers to locals of this method but sits in the client's own session, which
    // outlives them. That is why it is taken off before each throw below and before the HEAD.
    curl.DefinirProgresso([&](qint64 enviados, qint64) {
        FProgresso(enviados, tamanho);
        return !FCancelamento.Cancelado();
    });
    for (int tentativa = 1;; ++tentativa) {
        try {
            FProgresso(0, tamanho);
            FCliente.Colocar(curl, chave, dados, resumos.Md5, resumos.Sha256Hex);
            break;
        } catch (const TnErroCurl& e) {
            // A cancel surfaces as a curl error from the stopped transfer, so the token is asked
            // before the error is judged.
            if (FCancelamento.Cancelado()) {
                curl.DefinirProgresso({});
                throw TnCanceladoS3{};
            }
            if (tentativa >= FOpcoes.Tentativas || !VaiSeRepetir(e)) {
                curl.DefinirProgresso({});
                // Rethrows the object itself, so a TnErroS3 keeps its type and status.
                throw;
            }
            FNota(QStringLiteral("envio falhou (%1); enviando de novo").arg(e.Mensagem()));
        }
    }
    curl.DefinirProgresso({});
    TnConferenciaS3 como = TnConferenciaS3::Md5;
    const QByteArray md5 = resumos.Md5.toHex();
    Conferir(
        chave, tamanho, [&] { return md5; }, QByteArray(), &como);
    return como;
}

TnConferenciaS3 TnEnvioS3::EnviarPartes(const QString& local, const QString& chave,
                                        qint64 tamanho) {
    TnPartilha p;
    p.Local = local;
    p.Chave = chave;
    p.Tamanho = tamanho;
    p.Parte = TamanhoParte(tamanho, FOpcoes.TamanhoParte);
    // Rounded up: 150 MiB in parts of 64 gives 3. No more threads than parts are started, and at
    // least one even if Paralelas is 0.
    p.Partes = static_cast<int>((tamanho + p.Parte - 1) / p.Parte);
    p.Md5s = QByteArrayList(p.Partes);
    p.ETags = QByteArrayList(p.Partes);
    const int n = std::max(1, std::min(FOpcoes.Paralelas, p.Partes));
    // Built at its final size, since atomics can be neither copied nor moved when a vector grows.
    p.EmCurso = std::vector<std::atomic<qint64>>(static_cast<size_t>(n));
    {
        // Nothing is read or sent when the file cannot be opened.
        QFile arquivo(local);
        AbrirLocal(arquivo);
    }
    FCliente.Sessao().DefinirProgresso({});
    p.UploadId = FCliente.IniciarPartes(chave);
    const auto registrar = [&](bool aberto) {
        if (FRegistro) {
            FRegistro(chave, p.UploadId, aberto);
        }
    };
    // From here on the server holds an open upload, and every way out below must complete it or
    // try to abort it.
    registrar(true);

    std::atomic<int> terminados{0};
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(n));
    for (int t = 0; t < n; ++t) {
        threads.emplace_back([&, t] {
            Trabalhar(FCliente, FOpcoes, FCancelamento, p, t);
            ++terminados;
        });
    }
    // Waits by polling, so that progress and notes reach the callbacks while the threads work.
    // Trabalhar turns its exceptions into stored errors, which is what lets each thread reach its
    // ++terminados; after a cancel the loop still waits for all of them.
    while (terminados.load() < n) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        qint64 enviados = p.Concluidos.load();
        for (const auto& e : p.EmCurso) {
            enviados += e.load();
        }
        FProgresso(std::min(enviados, tamanho), tamanho);
        QStringList notas;
        {
            std::lock_guard trava(p.Trava);
            // Swapped out under the lock and shown after it, so a slow FNota does not hold up the
            // threads.
            notas.swap(p.Notas);
        }
        for (const QString& nota : notas) {
            FNota(nota);
        }
    }
    for (std::thread& t : threads) {
        t.join();
    }
    // Notes queued after the loop's last swap.
    for (const QString& nota : p.Notas) {
        FNota(nota);
    }

    // A cancel that arrives when all parts are already up still counts: the upload is discarded,
    // not completed.
    const bool completo = !p.ErroRede && !p.ErroLocal && !FCancelamento.Cancelado();
    if (completo) {
        try {
            FCliente.ConcluirPartes(chave, p.UploadId, p.ETags);
            registrar(false);
        } catch (const TnErroCurl& e) {
            // Stored instead of rethrown, so that a refused completion also passes through the
            // abort below.
            p.ErroRede = e;
        }
    }
    if (!completo || p.ErroRede) {
        // The parts sent so far would stay on the server (and be billed)
        // until the upload is aborted.
        QString descarte;
        try {
            // A handle of its own with no progress callback set here, so the cancel that led to
            // this point does not stop the abort as well.
            TnCurl curl;
            FCliente.Preparar(curl);
            FCliente.AbortarPartes(curl, chave, p.UploadId);
            registrar(false);
        } catch (const TnErroCurl& e) {
            descarte = QStringLiteral("; as partes já enviadas não puderam ser descartadas (") +
                       e.Mensagem() + QStringLiteral("), envio ") + QString::fromLatin1(p.UploadId);
            qCWarning(LogEntrega).noquote() << "S3:" << chave << descarte;
        }
        // A local error outranks a cancel, and a cancel outranks a network error. After a cancel,
        // a failed abort is told in the log alone.
        if (FCancelamento.Cancelado() && !p.ErroLocal) {
            throw TnCanceladoS3{};
        }
        if (p.ErroLocal) {
            throw TnErroArquivoLocal(p.ErroLocal->Mensagem() + descarte);
        }
        // ErroRede is set here: without a cancel or a local error, nothing else leads into this
        // block.
        throw TnErroCurl(p.ErroRede->Mensagem() + descarte, p.ErroRede->Codigo());
    }
    TnConferenciaS3 como = TnConferenciaS3::Partes;
    // Passed as a function so that the second read of the file happens only if Conferir meets a
    // plain MD5.
    Conferir(
        chave, tamanho, [&] { return Md5Arquivo(local); }, ETagPartesS3(p.Md5s), &como);
    return como;
}

void TnEnvioS3::Conferir(const QString& chave, qint64 tamanho,
                         const std::function<QByteArray()>& md5Inteiro,
                         const QByteArray& etagPartes, TnConferenciaS3* como) {
    const TnClienteS3::TnCabeca cabeca = FCliente.Cabeca(chave);
    // The size comes first: a difference settles the matter without reading a large file again.
    if (cabeca.Tamanho != tamanho) {
        throw TnErroCurl(QStringLiteral("Tamanho no servidor (%1 b) difere do arquivo local "
                                        "(%2 b)")
                             .arg(cabeca.Tamanho)
                             .arg(tamanho),
                         CURLE_PARTIAL_FILE);
    }
    const QByteArray etag = SemAspas(cabeca.ETag);
    static const QRegularExpression md5Simples(QStringLiteral("^[0-9a-f]{32}$"));
    // 32 hex digits are a plain MD5, while the multipart form has a "-" and cannot match. An ETag
    // of neither form, or one that differs, reaches the throw at the end, and como is written only
    // on success.
    if (md5Simples.match(QLatin1String(etag)).hasMatch()) {
        if (etag == md5Inteiro()) {
            *como = TnConferenciaS3::Md5;
            return;
        }
    } else if (!etagPartes.isEmpty() && etag == etagPartes) {
        *como = TnConferenciaS3::Partes;
        return;
    }
    throw TnErroCurl(QStringLiteral("O ETag no servidor (%1) não confere com o arquivo local")
                         .arg(QString::fromLatin1(cabeca.ETag)),
                     CURLE_PARTIAL_FILE);
}

} // namespace tn::tornivo
