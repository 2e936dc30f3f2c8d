/*
 * Drives the upload of a run's archives, one after another, and turns what goes wrong into report
 * lines. EnviarCada walks the names and hands each to the caller's function, which can use
 * EnviarComRepeticao to run the steps of one archive with a single retry. Comecar and Progredir
 * link the transfer to the host's progress bar and to the cancel. TnEnvioCancelado carries a
 * cancel from inside an archive out to EnviarCada, which ends the list.
 */
#include "tornivo/core/entrega/TnEnvioServidor.h"

#include "shared/programa/TnErro.h"
#include "tornivo/core/entrega/LogEntrega.h"

#include <exception>

namespace tn::tornivo {

const QString& TnEnvioServidor::TextoCancelado() {
    static const QString texto = QStringLiteral("Envio cancelado pelo usuário.");
    return texto;
}

void TnEnvioServidor::Linha(const QString& texto) const {
    FContexto.Erros().Adicionar(FPrefixo + texto);
}

void TnEnvioServidor::AvisarParcial(const QString& nome, const TnErroCurl& e) const {
    qCWarning(LogEntrega).noquote() << FPrefixo + QStringLiteral("o envio incompleto de") << nome
                                    << "ficou no servidor:" << e.Mensagem();
}

void TnEnvioServidor::EnviarCada(
    const QStringList& nomes,
    const std::function<void(const QString& local, const QString& nome)>& enviar) {
    const QString& dirDestino = FContexto.FDirDestino;
    try {
        for (const QString& nome : nomes) {
            if (FContexto.Cancelado()) {
                Linha(TextoCancelado());
                break;
            }
            FContexto.Host().Status(FPrefixo + dirDestino + nome);
            enviar(dirDestino + nome, nome);
        }
    } catch (const TnEnvioCancelado&) {
        // The line of the archive that was going up says so already.
        qCDebug(LogEntrega).noquote() << FPrefixo + QStringLiteral("envio cancelado");
    }
}

void TnEnvioServidor::EmLinhas(const QString& prefixo, TnContextoEtapa& contexto,
                               const std::function<void()>& etapa) {
    try {
        etapa();
    } catch (const TnErro& e) {
        // TnErro is caught first because its Mensagem is already a QString; the text of other
        // exceptions has to be decoded from the local 8-bit encoding.
        contexto.Erros().Adicionar(prefixo + e.Mensagem());
    } catch (const std::exception& e) {
        contexto.Erros().Adicionar(prefixo + QString::fromLocal8Bit(e.what()));
    }
}

void TnEnvioServidor::EnviarComRepeticao(const QString& nome, const TnPassosEnvio& passos) {
    for (int tentativa = 1;; ++tentativa) {
        bool repetir = true;
        try {
            passos.Enviar();
            // From here a failure can only come from the rename, which is not tried again.
            repetir = false;
            passos.Colocar();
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
                Linha(nome + QLatin1Char(' ') + TextoCancelado());
                passos.RemoverParcial();
                // Thrown inside a handler, so the handlers beside it do not see it and it goes
                // straight to the caller.
                throw TnEnvioCancelado{};
            }
            Linha(nome + QLatin1Char(' ') + e.Mensagem());
            // Before the removal, which needs a working session. If either step throws, the error
            // leaves this method and there is no second try.
            passos.Reconectar();
            // Only the file this upload wrote, under its own temporary name,
            // is ever removed; the archive's name is not touched.
            passos.ApagarTemporario();
            if (!repetir || tentativa >= 2 || e.Codigo() == CURLE_READ_ERROR ||
                e.Codigo() == CURLE_OPERATION_TIMEDOUT) {
                return;
            }
        }
    }
}

void TnEnvioServidor::Comecar(qint64 tamanho) {
    FTamanho = tamanho;
    FContexto.Host().Progresso(0, FTamanho);
}

bool TnEnvioServidor::Progredir(qint64 enviados) {
    // Asked on every call, even when no new bytes went, so a stalled transfer can be cancelled
    // too.
    if (FContexto.Cancelado()) {
        return false;
    }
    // The same count may be reported many times in a row; the host is told only of changes.
    if (enviados != FUltimoProgresso) {
        FUltimoProgresso = enviados;
        FContexto.Host().Progresso(enviados, FTamanho);
    }
    return true;
}

} // namespace tn::tornivo
