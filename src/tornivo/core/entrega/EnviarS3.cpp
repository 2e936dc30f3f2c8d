/*
 * Sends the named files to a bucket one after another, once the bucket has passed its check and
 * the multipart uploads an earlier run recorded have been dealt with. That record is worked off
 * before the first new upload; from then on the sender's callback adds and removes its entries.
 * Failures travel as exceptions to the nearest catch, which turns them into a line of the error
 * report: inside the loop they usually cost one file, outside it they end the operation.
 */
#include "tornivo/core/entrega/EnviarS3.h"

#include "tornivo/core/entrega/LogEntrega.h"
#include "tornivo/core/entrega/TnClienteFTP.h"
#include "tornivo/core/entrega/TnPendentesS3.h"

#include <optional>

namespace tn::tornivo {

namespace {
const QString TextoCancelado = QStringLiteral("Envio cancelado pelo usuário.");

// The uploads a killed run of this job left open keep their parts stored
// (and billed) until aborted; only those the record names are touched.
void AbortarInterrompidos(const TnPendentesS3& registro, const TnConfigS3& config,
                          TnContextoEtapa& contexto,
                          const std::function<void(const QString&)>& linha) {
    QList<TnPendenteS3> envios;
    try {
        envios = registro.Ler();
    } catch (const TnErro& e) {
        linha(e.Mensagem());
        return;
    }
    for (const TnPendenteS3& e : envios) {
        try {
            // Endpoint and bucket come from the record, since the job may point elsewhere by now
            // and an upload id is only valid in the bucket where it was opened. Region and keys
            // are those of the present settings.
            TnConexaoS3 conexao = config.Conexao();
            conexao.Endpoint = e.Endpoint;
            conexao.Bucket = e.Bucket;
            TnClienteS3 cliente(conexao);
            cliente.AbortarPartes(cliente.Sessao(), e.Chave, e.UploadId);
            contexto.Nota(QStringLiteral("S3: envio interrompido de ") + e.Chave +
                          QStringLiteral(" abortado"));
        } catch (const TnErroS3& x) {
            // Gone already: completed or aborted just before the kill.
            if (x.CodigoS3() != QLatin1String("NoSuchUpload")) {
                linha(QStringLiteral("envio interrompido de ") + e.Chave +
                      QStringLiteral(" não pôde ser abortado: ") + x.Mensagem());
                // Skipping the removal keeps the entry in the record, so the next run tries the
                // abort again.
                continue;
            }
        } catch (const TnErro& x) {
            linha(QStringLiteral("envio interrompido de ") + e.Chave +
                  QStringLiteral(" não pôde ser abortado: ") + x.Mensagem());
            continue;
        }
        // The entry goes only after the abort: a kill between the two leaves an entry whose abort
        // then answers NoSuchUpload, which ends here as well.
        try {
            registro.Remover(e.UploadId);
        } catch (const TnErro& x) {
            linha(x.Mensagem());
        }
    }
}

} // namespace

// Resolver, CaminhoCA, Opcoes and ArquivoTrabalho are not filled here; the caller sets them, and
// without ArquivoTrabalho open uploads go unrecorded.
TnConfigS3 TnConfigS3::DoTrabalho(const TnTrabalho& trabalho) {
    TnConfigS3 config;
    config.Endpoint = trabalho.EditS3Endpoint;
    config.Regiao = trabalho.EditS3Regiao;
    config.Bucket = trabalho.EditS3Bucket.trimmed();
    config.Prefixo = trabalho.EditS3Prefixo;
    config.Chave = trabalho.EditS3Chave.trimmed();
    config.Segredo = trabalho.EditS3Segredo;
    config.EstiloCaminho = trabalho.CheckBoxS3EstiloCaminho;
    return config;
}

TnConexaoS3 TnConfigS3::Conexao() const {
    TnConexaoS3 c;
    c.Endpoint = Endpoint;
    c.Regiao = Regiao;
    c.Bucket = Bucket;
    c.Chave = Chave;
    c.Segredo = Segredo;
    c.EstiloCaminho = EstiloCaminho;
    c.Resolver = Resolver;
    c.CaminhoCA = CaminhoCA;
    return c;
}

void EnviarS3(const QStringList& nomes, const TnConfigS3& config, TnContextoEtapa& contexto) {
    const QString& dirDestino = contexto.FDirDestino;
    auto linha = [&](const QString& texto) {
        contexto.Erros().Adicionar(QStringLiteral("S3: ") + texto);
    };
    try {
        TnClienteS3 cliente(config.Conexao());
        const QString prefixo = PrefixoS3(config.Prefixo);
        // Throws to the outer catch, so a bucket that fails gives one error line instead of one
        // for each file.
        cliente.ConferirBucket(prefixo);
        // Declared before envio, whose callback refers to it, so that it is destroyed after it.
        std::optional<TnPendentesS3> registro;
        if (!config.ArquivoTrabalho.isEmpty()) {
            registro.emplace(TnPendentesS3::DoTrabalho(config.ArquivoTrabalho));
            AbortarInterrompidos(*registro, config, contexto, linha);
        }
        contexto.Host().Status(QStringLiteral("S3"));
        // No byte count equals -1, so a first report of 0 gets through; counts of 0, 0, 4096
        // update the bar twice.
        qint64 ultimo = -1;
        TnEnvioS3 envio(
            cliente, config.Opcoes, contexto.Cancelamento(),
            [&](qint64 enviados, qint64 total) {
                if (enviados != ultimo) {
                    ultimo = enviados;
                    contexto.Host().Progresso(enviados, total);
                }
            },
            [&](const QString& nota) { contexto.Host().Status(QStringLiteral("S3: ") + nota); });
        if (registro) {
            envio.Registrar([&](const QString& chave, const QByteArray& id, bool aberto) {
                // Caught here so that a record that cannot be written does not break off the
                // transfer that called back.
                try {
                    if (aberto) {
                        registro->Acrescentar({config.Endpoint, config.Bucket, chave, id});
                    } else {
                        registro->Remover(id);
                    }
                } catch (const TnErro& e) {
                    linha(e.Mensagem());
                } catch (const std::exception& e) {
                    linha(QString::fromLocal8Bit(e.what()));
                }
            });
        }
        for (const QString& nome : nomes) {
            if (contexto.Cancelado()) {
                // Cancelled between two files, so no file is named; a cancel during a transfer
                // arrives as TnCanceladoS3 below.
                linha(TextoCancelado);
                break;
            }
            contexto.Host().Status(QStringLiteral("S3: ") + dirDestino + nome);
            try {
                // The path is a plain concatenation, so FDirDestino has to end in its separator.
                const TnConferenciaS3 como = envio.Enviar(dirDestino + nome, prefixo + nome);
                contexto.Host().Status(
                    QStringLiteral("S3: ") + nome +
                    (como == TnConferenciaS3::Md5
                         ? QStringLiteral(" conferido (tamanho e MD5)")
                         : QStringLiteral(" conferido (tamanho e MD5 das partes)")));
            } catch (const TnCanceladoS3&) {
                linha(nome + QLatin1Char(' ') + TextoCancelado);
                break;
            } catch (const TnErroS3& e) {
                linha(nome + QLatin1Char(' ') + e.Mensagem());
                // The key, the secret or the bucket went wrong for all.
                if (e.Status() == 403 || e.CodigoS3() == QLatin1String("NoSuchBucket")) {
                    break;
                }
            } catch (const TnErro& e) {
                linha(nome + QLatin1Char(' ') + e.Mensagem());
            }
        }
    } catch (const TnErro& e) {
        linha(e.Mensagem());
    } catch (const std::exception& e) {
        linha(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace tn::tornivo
