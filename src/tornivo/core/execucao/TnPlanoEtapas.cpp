/*
 * Turns the job's settings into an ordered list of step names, then announces a step to the host
 * by its place in that list. Planejar must run before the other two, which only read the list.
 */
#include "tornivo/core/execucao/TnPlanoEtapas.h"

namespace tn::tornivo {

void TnPlanoEtapas::Planejar(const TnTrabalho& trabalho) {
    FNomes.clear();
    if (!trabalho.Bases.isEmpty()) {
        FNomes << QStringLiteral("Backup dos bancos");
        // Nested under the databases, as without a dump there is nothing to restore.
        if (trabalho.CheckBoxTestarRestauracao) {
            FNomes << QStringLiteral("Testando a restauração");
        }
    }
    if (!trabalho.MemoLinhaComando.trimmed().isEmpty()) {
        FNomes << QStringLiteral("Linhas de comando");
    }
    FNomes << QStringLiteral("Compactando");
    if (LinhasDoTexto(trabalho.EditDestino).size() > 1) {
        FNomes << QStringLiteral("Copiando");
    }
    if (trabalho.CheckBoxCopiarServidor) {
        FNomes << QStringLiteral("FTP");
    }
    if (trabalho.CheckBoxCopiarS3) {
        FNomes << QStringLiteral("S3");
    }
    if (trabalho.CheckBoxCopiarSftp) {
        FNomes << QStringLiteral("SFTP");
    }
    if (trabalho.CheckBoxEnviarEmail) {
        FNomes << QStringLiteral("E-mail");
    }
}

void TnPlanoEtapas::Iniciar(TnHostExecucao& host, const QString& nome) const {
    // The name must match the planned text exactly. With databases, no restore test, two
    // destinations and S3, the plan has four names, and S3 at index 3 is shown as step 4 of 4.
    const qsizetype i = FNomes.indexOf(nome);
    if (i >= 0) {
        host.Etapa(static_cast<int>(i) + 1, static_cast<int>(FNomes.size()), nome);
    }
}

void TnPlanoEtapas::Encerrar(TnHostExecucao& host) const {
    host.Etapa(0, static_cast<int>(FNomes.size()), QString());
}

} // namespace tn::tornivo
