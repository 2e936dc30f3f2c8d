/*
 * Adds up the archive sizes of a plan and words the total for the run's closing line.
 */
#include "tornivo/core/execucao/Resumo.h"

#include "shared/arquivo/Arquivos.h"

namespace tn::tornivo {

// Each file is cut to whole kilobytes before the sum: 1536 and 1023 bytes give 1 + 0 = 1, not 2.
double KbDoPlano(const TnPlanoBackup& plano, const QString& dirDestino) {
    double total = 0;
    for (const TBackupFile& g : plano) {
        for (const QString& nome : g.FileBackup) {
            // Truncated toward zero, so the -1 of a missing file is 0 too.
            total += static_cast<double>(TamanhoArquivo(dirDestino + nome) / 1024);
        }
    }
    return total;
}

QString TextoResumo(double kb, const QString& tempo, const QLocale& local) {
    // Changed on a copy, so the caller's locale keeps its options. 1234567 reads "1234567.00" or
    // "1234567,00", without thousands separators.
    QLocale semGrupos = local;
    semGrupos.setNumberOptions(QLocale::OmitGroupSeparator);
    return QStringLiteral("Backup Finalizado! Com %1 kb Em %2")
        .arg(semGrupos.toString(kb, 'f', 2), tempo);
}

} // namespace tn::tornivo
