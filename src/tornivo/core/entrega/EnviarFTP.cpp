#include "tornivo/core/entrega/EnviarFTP.h"

#include "shared/texto/Texto.h"
#include "tornivo/core/entrega/LogEntrega.h"
#include "tornivo/core/entrega/TnClienteFTP.h"

#include <QFileInfo>

namespace tn::tornivo {

namespace {

const QString TextoCancelado = QStringLiteral("Envio cancelado pelo usuário.");

// Seconds allowed for the connection that only removes a partial upload after
// a cancel: the user is waiting for the run to stop.
constexpr long TempoConexaoLimpeza = 10;

struct TnCancelado {};

class TnEnvioFTP {
public:
    TnEnvioFTP(TnClienteFTP& cliente, const QStringList& pasta, bool doRaiz,
               TnContextoEtapa& contexto)
        : FCliente(cliente), FPasta(pasta), FDoRaiz(doRaiz), FContexto(contexto) {}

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
                FTamanho = tamanhoLocal;
                FContexto.Host().Progresso(0, FTamanho);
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
                if (FContexto.Cancelado()) {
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
        FContexto.Erros().Adicionar(QStringLiteral("FTP: ") + texto);
    }

private:
    bool Progredir(qint64 enviados) {
        if (FContexto.Cancelado()) {
            return false;
        }
        if (enviados != FUltimoProgresso) {
            FUltimoProgresso = enviados;
            FContexto.Host().Progresso(enviados, FTamanho);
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
    TnContextoEtapa& FContexto;
    // The size of the archive going up: the progress maximum.
    qint64 FTamanho = 0;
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

TnConfigFTP TnConfigFTP::DoTrabalho(const TnTrabalho& trabalho) {
    TnConfigFTP config;
    config.Host = trabalho.EditHost;
    config.Diretorio = trabalho.EditDiretorio;
    config.Usuario = trabalho.EditUsuario;
    config.Senha = trabalho.EditSenhaServidor;
    config.ModoPassivo = trabalho.CheckBoxModoPassivo;
    config.UsarTLS = trabalho.CheckBoxFtpTls;
    return config;
}

void EnviarFTP(const QStringList& nomes, TnConfigFTP& config, TnContextoEtapa& contexto) {
    const QString& dirDestino = contexto.FDirDestino;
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
        contexto.Host().Status(QStringLiteral("FTP"));

        config.Diretorio.replace(QLatin1Char('\\'), QLatin1Char('/'));
        bool doRaiz = false;
        const QStringList pasta = ElementosPastaFTP(config.Diretorio, &doRaiz);
        TnEnvioFTP envio(cliente, pasta, doRaiz, contexto);
        envio.EntrarPasta();

        try {
            for (const QString& nome : nomes) {
                if (contexto.Cancelado()) {
                    envio.Linha(TextoCancelado);
                    break;
                }
                contexto.Host().Status(QStringLiteral("FTP: ") + dirDestino + nome);
                envio.EnviarArquivo(dirDestino + nome, nome);
            }
        } catch (const TnCancelado&) {
            // The line of the file that was being sent says so already.
            qCDebug(LogEntrega) << "FTP: envio cancelado";
        }
        cliente.Desconectar();
    } catch (const TnErro& e) {
        contexto.Erros().Adicionar(QStringLiteral("FTP: ") + e.Mensagem());
    } catch (const std::exception& e) {
        contexto.Erros().Adicionar(QStringLiteral("FTP: ") + QString::fromLocal8Bit(e.what()));
    }
}

} // namespace tn::tornivo
