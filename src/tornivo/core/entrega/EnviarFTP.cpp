#include "tornivo/core/entrega/EnviarFTP.h"

#include "shared/texto/Texto.h"
#include "tornivo/core/entrega/LogEntrega.h"
#include "tornivo/core/entrega/TnClienteFTP.h"
#include "tornivo/core/etapa/TnFlagAndamento.h"

#include <QFileInfo>

namespace tn::tornivo {

namespace {

const QString Separador = QStringLiteral("\r\n");
const QString TextoCancelado = QStringLiteral("Envio cancelado pelo usuário.");

// Seconds allowed for the connection that only removes a partial upload after
// a cancel: the user is waiting for the run to stop.
constexpr long TempoConexaoLimpeza = 10;

struct TnCancelado {};

class TnEnvioFTP {
public:
    TnEnvioFTP(TnClienteFTP& cliente, const QStringList& pasta, bool doRaiz, QString& erro,
              const TnEventosEntrega& eventos)
        : FCliente(cliente), FPasta(pasta), FDoRaiz(doRaiz), FErro(erro), FEventos(eventos) {}

    void EntrarPasta() { FCliente.EntrarPastas(FPasta, FDoRaiz); }

    void Reconectar() {
        FCliente.Desconectar();
        FCliente.Conectar();
        EntrarPasta();
    }

    // Sends one archive; a failure of the reconnect leaves as TnErroCurl, a
    // cancel as TnCancelado.
    void EnviarArquivo(const QString& local, const QString& nome) {
        const qint64 tamanhoLocal = QFileInfo(local).size();
        for (int tentativa = 1;; ++tentativa) {
            try {
                if (FEventos.InicioProgresso) {
                    FEventos.InicioProgresso(tamanhoLocal);
                }
                FCliente.Enviar(local, nome,
                                [this](qint64 enviados) { return Progredir(enviados); });
                const qint64 remoto = FCliente.TamanhoRemoto(nome);
                if (remoto != tamanhoLocal) {
                    throw TnErroCurl(remoto < 0
                                       ? QStringLiteral("O servidor não informou o tamanho do "
                                                        "arquivo enviado; envio não confirmado")
                                       : QStringLiteral("Tamanho no servidor (%1 b) difere do "
                                                        "arquivo local (%2 b)")
                                             .arg(remoto)
                                             .arg(tamanhoLocal),
                                   CURLE_PARTIAL_FILE);
                }
                if (tentativa > 1) {
                    Linha(nome + QStringLiteral(" enviado na segunda tentativa."));
                }
                return;
            } catch (const TnErroArquivoLocal& e) {
                // Nothing reached the server: the session is still good.
                Linha(nome + QLatin1Char(' ') + e.Mensagem());
                return;
            } catch (const TnErroCurl& e) {
                if (FEventos.Cancelado()) {
                    Linha(nome + QLatin1Char(' ') + TextoCancelado);
                    RemoverParcial(nome);
                    throw TnCancelado{};
                }
                Linha(nome + QLatin1Char(' ') + e.Mensagem());
                Reconectar();
                if (tentativa >= 2 || e.Codigo() == CURLE_READ_ERROR) {
                    // What is left on the server under the archive's name is
                    // not the archive; it must not pass for one.
                    try {
                        FCliente.Apagar(nome);
                    } catch (const TnErroCurl& e) {
                        AvisarParcial(nome, e);
                    }
                    return;
                }
            }
        }
    }

    void Linha(const QString& texto) {
        AdicionarTexto(FErro, QStringLiteral("FTP: ") + texto, Separador);
    }

private:
    bool Progredir(qint64 enviados) {
        if (FEventos.Cancelado()) {
            return false;
        }
        if (FEventos.Progresso && enviados != FUltimoProgresso) {
            FUltimoProgresso = enviados;
            FEventos.Progresso(enviados);
        }
        return true;
    }

    void RemoverParcial(const QString& nome) {
        try {
            FCliente.Desconectar();
            FCliente.DefinirTempoConexao(TempoConexaoLimpeza);
            FCliente.Conectar();
            EntrarPasta();
            FCliente.Apagar(nome);
        } catch (const TnErroCurl& e) {
            AvisarParcial(nome, e);
        }
    }

    static void AvisarParcial(const QString& nome, const TnErroCurl& e) {
        qCWarning(LogEntrega).noquote()
            << "FTP: o envio incompleto de" << nome << "ficou no servidor:" << e.Mensagem();
    }

    TnClienteFTP& FCliente;
    const QStringList& FPasta;
    bool FDoRaiz;
    QString& FErro;
    const TnEventosEntrega& FEventos;
    qint64 FUltimoProgresso = -1;
};

} // namespace

QStringList ElementosPastaFTP(const QString& diretorio, bool* doRaiz) {
    QString pasta = diretorio;
    pasta.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (doRaiz) {
        *doRaiz = pasta.startsWith(QLatin1Char('/'));
    }
    QStringList elementos;
    // "a//b" would send a folder change without a name, which servers refuse;
    // the user plainly meant a/b.
    for (const QString& elemento : DividirTexto(pasta, QStringLiteral("/"))) {
        if (!elemento.isEmpty()) {
            elementos.append(elemento);
        }
    }
    return elementos;
}

void EnviarFTP(const QStringList& nomes, const QString& dirDestino, TnConfigFTP& config,
               QString& FErro, const TnEventosEntrega& eventos) {
    try {
        TnConexaoFTP conexao;
        conexao.Endereco = SepararHostPorta(config.Host, 21);
        conexao.Usuario = config.Usuario;
        conexao.Senha = config.Senha;
        conexao.ModoPassivo = config.ModoPassivo;
        conexao.UsarTLS = config.UsarTLS;
        conexao.CaminhoCA = config.CaminhoCA;
        TnClienteFTP cliente(conexao);

        cliente.Conectar();
        if (!cliente.Conectado()) {
            return;
        }
        eventos.MostrarStatus(QStringLiteral("FTP"));

        config.Diretorio.replace(QLatin1Char('\\'), QLatin1Char('/'));
        bool doRaiz = false;
        const QStringList pasta = ElementosPastaFTP(config.Diretorio, &doRaiz);
        TnEnvioFTP envio(cliente, pasta, doRaiz, FErro, eventos);
        envio.EntrarPasta();

        const TnFlagAndamento emFTP(eventos.EmAndamento);
        try {
            for (const QString& nome : nomes) {
                if (eventos.Cancelado()) {
                    envio.Linha(TextoCancelado);
                    break;
                }
                eventos.MostrarStatus(QStringLiteral("FTP: ") + dirDestino + nome);
                envio.EnviarArquivo(dirDestino + nome, nome);
            }
        } catch (const TnCancelado&) {
            // The line of the file that was being sent says so already.
            qCDebug(LogEntrega) << "FTP: envio cancelado";
        }
        cliente.Desconectar();
    } catch (const TnErro& e) {
        AdicionarTexto(FErro, QStringLiteral("FTP: ") + e.Mensagem(), Separador);
    } catch (const std::exception& e) {
        AdicionarTexto(FErro, QStringLiteral("FTP: ") + QString::fromLocal8Bit(e.what()),
                       Separador);
    }
}

} // namespace tn::tornivo
