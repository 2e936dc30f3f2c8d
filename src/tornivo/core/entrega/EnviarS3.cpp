#include "tornivo/core/entrega/EnviarS3.h"

#include "tornivo/core/entrega/LogEntrega.h"
#include "tornivo/core/entrega/TnClienteFTP.h"

namespace tn::tornivo {

namespace {
const QString TextoCancelado = QStringLiteral("Envio cancelado pelo usuário.");
}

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
        cliente.ConferirBucket(prefixo);
        contexto.Host().Status(QStringLiteral("S3"));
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
        for (const QString& nome : nomes) {
            if (contexto.Cancelado()) {
                linha(TextoCancelado);
                break;
            }
            contexto.Host().Status(QStringLiteral("S3: ") + dirDestino + nome);
            try {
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
