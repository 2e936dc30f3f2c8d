/*
 * Sends a run's archives out by each way the job asks for and remembers which ways failed. Iniciar
 * sets the state from the job, Enviar updates it one way at a time, and the queries read it
 * afterwards. Failure is judged from the shared error report, so a step has to write its errors
 * there to be counted.
 */
#include "tornivo/core/execucao/TnEnviosExecucao.h"

#include <algorithm>

namespace tn::tornivo {

// Each assignment replaces both fields, so a failure from an earlier run does not carry over.
void TnEnviosExecucao::Iniciar(const TnTrabalho& trabalho) {
    Via(TnVia::Ftp) = {trabalho.CheckBoxCopiarServidor, false};
    Via(TnVia::S3) = {trabalho.CheckBoxCopiarS3, false};
    Via(TnVia::Sftp) = {trabalho.CheckBoxCopiarSftp, false};
    Via(TnVia::Email) = {trabalho.CheckBoxEnviarEmail, false};
}

void TnEnviosExecucao::Enviar(const TnEtapasExecucao& etapas, TnContextoEtapa& contexto,
                              const TnTrabalho& trabalho, const QString& arquivoTrabalho,
                              const QStringList& linhasDestino, const TnPlanoEtapas& etapasDoPlano,
                              const TnPlanoBackup& plano,
                              const std::function<void(const QString&)>& aoUsarDiretorioFtp) {
    const TnRelatorioErros& erros = contexto.Erros();
    // Each way in turn: announced, run, and failed when it left a line.
    const auto enviar = [&](TnVia via, const QString& nome, const auto& passo) {
        // A way skipped by cancellation keeps Falhou false, just like one that ran without errors;
        // whoever asks Feito or NenhumFalhou must consider cancellation separately.
        if (!Via(via).Pedido || contexto.Cancelado()) {
            return;
        }
        etapasDoPlano.Iniciar(contexto.Host(), nome);
        // The report may already hold lines from earlier steps, so only a change during this step
        // counts. One new line marks the whole way as failed, even if some archives went through.
        const QString antes = erros.Texto();
        passo();
        Via(via).Falhou = erros.Texto() != antes;
    };
    enviar(TnVia::Ftp, QStringLiteral("FTP"), [&] {
        TnConfigFTP config = TnConfigFTP::DoTrabalho(trabalho);
        etapas.EnviarFTP(contexto, config, plano);
        // Read after the upload, so the callback gets the folder as the upload left it in config.
        aoUsarDiretorioFtp(config.Diretorio);
    });
    enviar(TnVia::S3, QStringLiteral("S3"), [&] {
        TnConfigS3 config = TnConfigS3::DoTrabalho(trabalho);
        // The job's file path is not part of the job data, so it is filled in before the upload.
        config.ArquivoTrabalho = arquivoTrabalho;
        etapas.EnviarS3(contexto, config, plano);
    });
    enviar(TnVia::Sftp, QStringLiteral("SFTP"),
           [&] { etapas.EnviarSFTP(contexto, TnConfigSFTP::DoTrabalho(trabalho), plano); });
    enviar(TnVia::Email, QStringLiteral("E-mail"), [&] {
        etapas.EnviarEmail(contexto, TnConfigEmail::DoTrabalho(trabalho),
                           TnCorpoEmail::DoTrabalho(trabalho, linhasDestino), plano);
    });
}

bool TnEnviosExecucao::Feito(TnVia via) const {
    return Via(via).Pedido && !Via(via).Falhou;
}

bool TnEnviosExecucao::AlgumPedido() const {
    return std::any_of(FVias.cbegin(), FVias.cend(), [](const TVia& v) { return v.Pedido; });
}

// Also true when no way was asked for; AlgumPedido tells that case apart.
bool TnEnviosExecucao::NenhumFalhou() const {
    return std::none_of(FVias.cbegin(), FVias.cend(),
                        [](const TVia& v) { return v.Pedido && v.Falhou; });
}

} // namespace tn::tornivo
