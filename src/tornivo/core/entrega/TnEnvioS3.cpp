#include "tornivo/core/entrega/TnEnvioS3.h"

#include "tornivo/core/entrega/LogEntrega.h"
#include "tornivo/core/entrega/TnClienteFTP.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tn::tornivo {

namespace {

constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 PartesMaximas = 10000;

QByteArray Md5(QByteArrayView dados) {
    return QCryptographicHash::hash(dados, QCryptographicHash::Md5);
}

QByteArray SemAspas(QByteArray etag) {
    return etag.replace('"', QByteArray()).trimmed().toLower();
}

QByteArray LerTrecho(QFile& arquivo, qint64 inicio, qint64 tamanho) {
    QByteArray dados(static_cast<qsizetype>(tamanho), Qt::Uninitialized);
    if (!arquivo.seek(inicio) || arquivo.read(dados.data(), tamanho) != tamanho) {
        throw TnErroArquivoLocal(QStringLiteral("Não foi possível ler o arquivo local: ") +
                                 arquivo.errorString());
    }
    return dados;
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
    qint64 Parte = 0;
    int Partes = 0;
    std::atomic<int> Proxima{0};
    std::atomic<bool> Parar{false};
    std::atomic<qint64> Concluidos{0};
    std::vector<std::atomic<qint64>> EmCurso;
    std::mutex Trava;
    std::condition_variable Vez;
    // The whole file's MD5 takes the parts in their order, on a thread of
    // its own: a part waiting for its turn would hold its sender back.
    // Parts read and not yet fed wait here, sharing the sender's bytes.
    std::map<int, QByteArray> ParaResumir;
    int Alimentadas = 0; // parts fed, in order
    QCryptographicHash Inteiro{QCryptographicHash::Md5};
    QByteArrayList Md5s;
    QByteArrayList ETags;
    QStringList Notas;
    std::optional<TnErroCurl> ErroRede;
    std::optional<TnErroArquivoLocal> ErroLocal;

    // The first failure is the one reported; every thread then stops.
    template <class E> void Falhar(std::optional<E>& onde, const E& e) {
        std::lock_guard trava(Trava);
        if (!ErroRede && !ErroLocal) {
            onde = e;
        }
        Parar = true;
        Vez.notify_all();
    }
    void Falhar(const TnErroCurl& e) { Falhar(ErroRede, e); }
    void FalharLocal(const TnErroArquivoLocal& e) { Falhar(ErroLocal, e); }
};

void Trabalhar(TnClienteS3& cliente, const TnOpcoesEnvioS3& opcoes,
               const TnCancelamento& cancelamento, TnPartilha& p, int eu) {
    try {
        TnCurl curl;
        cliente.Preparar(curl);
        curl.DefinirProgresso([&](qint64 enviados, qint64) {
            p.EmCurso[eu] = enviados;
            return !cancelamento.Cancelado() && !p.Parar;
        });
        QFile arquivo(p.Local);
        AbrirLocal(arquivo);
        for (int i = p.Proxima++; i < p.Partes && !p.Parar && !cancelamento.Cancelado();
             i = p.Proxima++) {
            const qint64 inicio = p.Parte * i;
            const QByteArray dados =
                LerTrecho(arquivo, inicio, std::min(p.Parte, p.Tamanho - inicio));
            const QByteArray md5 = Md5(dados);
            {
                std::lock_guard trava(p.Trava);
                p.Md5s[i] = md5;
                p.ParaResumir.emplace(i, dados);
                p.Vez.notify_all();
            }
            for (int tentativa = 1;; ++tentativa) {
                try {
                    const QByteArray etag =
                        cliente.EnviarParte(curl, p.Chave, p.UploadId, i + 1, dados, md5);
                    if (SemAspas(etag) != md5.toHex()) {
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
                    p.EmCurso[eu] = 0;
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
                    std::lock_guard trava(p.Trava);
                    p.Notas << QStringLiteral("parte %1 de %2 falhou (%3); enviando de novo")
                                   .arg(i + 1)
                                   .arg(p.Partes)
                                   .arg(e.Mensagem());
                }
            }
            p.EmCurso[eu] = 0;
            p.Concluidos += static_cast<qint64>(dados.size());
            // No further part while the MD5 is behind: the bytes of the parts
            // it has yet to take stay in memory. (The next part's number is
            // taken after this wait, so the part the MD5 needs is never
            // held back by it.)
            std::unique_lock trava(p.Trava);
            while (p.ParaResumir.size() >= 2 && !p.Parar && !cancelamento.Cancelado()) {
                p.Vez.wait_for(trava, std::chrono::milliseconds(100));
            }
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

// Feeds the parts into the whole file's MD5 in their order until the last
// one, or until the upload stops.
void Resumir(const TnCancelamento& cancelamento, TnPartilha& p) {
    std::unique_lock trava(p.Trava);
    while (p.Alimentadas < p.Partes) {
        const auto proxima = p.ParaResumir.find(p.Alimentadas);
        if (p.Parar || cancelamento.Cancelado()) {
            return;
        }
        if (proxima == p.ParaResumir.end()) {
            p.Vez.wait_for(trava, std::chrono::milliseconds(100));
            continue;
        }
        const QByteArray dados = proxima->second;
        trava.unlock();
        p.Inteiro.addData(dados);
        trava.lock();
        p.ParaResumir.erase(p.Alimentadas);
        ++p.Alimentadas;
        p.Vez.notify_all();
    }
}

} // namespace

QByteArray ETagPartesS3(const QByteArrayList& md5Partes) {
    return Md5(md5Partes.join()).toHex() + '-' + QByteArray::number(md5Partes.size());
}

TnEnvioS3::TnEnvioS3(TnClienteS3& cliente, TnOpcoesEnvioS3 opcoes,
                     const TnCancelamento& cancelamento, Progresso progresso, Nota nota)
    : FCliente(cliente), FOpcoes(opcoes), FCancelamento(cancelamento),
      FProgresso(std::move(progresso)), FNota(std::move(nota)) {}

qint64 TnEnvioS3::TamanhoParte(qint64 tamanhoArquivo, qint64 pedido) {
    qint64 parte = std::max<qint64>(pedido, 1);
    if ((tamanhoArquivo + parte - 1) / parte > PartesMaximas) {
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
    if (tamanho <= FOpcoes.LimiteUnico) {
        return EnviarUnico(local, chave, tamanho);
    }
    return EnviarPartes(local, chave, tamanho);
}

TnConferenciaS3 TnEnvioS3::EnviarUnico(const QString& local, const QString& chave, qint64 tamanho) {
    QFile arquivo(local);
    AbrirLocal(arquivo);
    const QByteArray dados = LerTrecho(arquivo, 0, tamanho);
    const QByteArray md5 = Md5(dados);
    TnCurl& curl = FCliente.Sessao();
    curl.DefinirProgresso([&](qint64 enviados, qint64) {
        FProgresso(enviados, tamanho);
        return !FCancelamento.Cancelado();
    });
    for (int tentativa = 1;; ++tentativa) {
        try {
            FProgresso(0, tamanho);
            FCliente.Colocar(curl, chave, dados, md5);
            break;
        } catch (const TnErroCurl& e) {
            if (FCancelamento.Cancelado()) {
                curl.DefinirProgresso({});
                throw TnCanceladoS3{};
            }
            if (tentativa >= FOpcoes.Tentativas || !VaiSeRepetir(e)) {
                curl.DefinirProgresso({});
                throw;
            }
            FNota(QStringLiteral("envio falhou (%1); enviando de novo").arg(e.Mensagem()));
        }
    }
    curl.DefinirProgresso({});
    TnConferenciaS3 como = TnConferenciaS3::Md5;
    Conferir(chave, tamanho, md5.toHex(), QByteArray(), &como);
    return como;
}

TnConferenciaS3 TnEnvioS3::EnviarPartes(const QString& local, const QString& chave,
                                        qint64 tamanho) {
    TnPartilha p;
    p.Local = local;
    p.Chave = chave;
    p.Tamanho = tamanho;
    p.Parte = TamanhoParte(tamanho, FOpcoes.TamanhoParte);
    p.Partes = static_cast<int>((tamanho + p.Parte - 1) / p.Parte);
    p.Md5s = QByteArrayList(p.Partes);
    p.ETags = QByteArrayList(p.Partes);
    const int n = std::max(1, std::min(FOpcoes.Paralelas, p.Partes));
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
    std::thread resumidor([&] { Resumir(FCancelamento, p); });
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
            notas.swap(p.Notas);
        }
        for (const QString& nota : notas) {
            FNota(nota);
        }
    }
    for (std::thread& t : threads) {
        t.join();
    }
    {
        // Every sender has ended: the MD5 has each part (fed, or waiting to
        // be), or the upload stopped short and it must not wait for the rest.
        std::lock_guard trava(p.Trava);
        if (p.Alimentadas + static_cast<int>(p.ParaResumir.size()) < p.Partes) {
            p.Parar = true;
        }
        p.Vez.notify_all();
    }
    resumidor.join();
    for (const QString& nota : p.Notas) {
        FNota(nota);
    }

    const bool completo = !p.ErroRede && !p.ErroLocal && !FCancelamento.Cancelado();
    if (completo) {
        try {
            FCliente.ConcluirPartes(chave, p.UploadId, p.ETags);
            registrar(false);
        } catch (const TnErroCurl& e) {
            p.ErroRede = e;
        }
    }
    if (!completo || p.ErroRede) {
        // The parts sent so far would stay on the server (and be billed)
        // until the upload is aborted.
        QString descarte;
        try {
            TnCurl curl;
            FCliente.Preparar(curl);
            FCliente.AbortarPartes(curl, chave, p.UploadId);
            registrar(false);
        } catch (const TnErroCurl& e) {
            descarte = QStringLiteral("; as partes já enviadas não puderam ser descartadas (") +
                       e.Mensagem() + QStringLiteral("), envio ") + QString::fromLatin1(p.UploadId);
            qCWarning(LogEntrega).noquote() << "S3:" << chave << descarte;
        }
        if (FCancelamento.Cancelado() && !p.ErroLocal) {
            throw TnCanceladoS3{};
        }
        if (p.ErroLocal) {
            throw TnErroArquivoLocal(p.ErroLocal->Mensagem() + descarte);
        }
        throw TnErroCurl(p.ErroRede->Mensagem() + descarte, p.ErroRede->Codigo());
    }
    TnConferenciaS3 como = TnConferenciaS3::Partes;
    Conferir(chave, tamanho, p.Inteiro.result().toHex(), ETagPartesS3(p.Md5s), &como);
    return como;
}

void TnEnvioS3::Conferir(const QString& chave, qint64 tamanho, const QByteArray& md5Inteiro,
                         const QByteArray& etagPartes, TnConferenciaS3* como) {
    const TnClienteS3::TnCabeca cabeca = FCliente.Cabeca(chave);
    if (cabeca.Tamanho != tamanho) {
        throw TnErroCurl(QStringLiteral("Tamanho no servidor (%1 b) difere do arquivo local "
                                        "(%2 b)")
                             .arg(cabeca.Tamanho)
                             .arg(tamanho),
                         CURLE_PARTIAL_FILE);
    }
    const QByteArray etag = SemAspas(cabeca.ETag);
    if (etag == md5Inteiro) {
        *como = TnConferenciaS3::Md5;
        return;
    }
    if (!etagPartes.isEmpty() && etag == etagPartes) {
        *como = TnConferenciaS3::Partes;
        return;
    }
    throw TnErroCurl(QStringLiteral("O ETag no servidor (%1) não confere com o arquivo local")
                         .arg(QString::fromLatin1(cabeca.ETag)),
                     CURLE_PARTIAL_FILE);
}

} // namespace tn::tornivo
