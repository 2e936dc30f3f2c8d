#include "tornivo/core/execucao/RemocaoLocal.h"

#include <QFile>
#include <QFileInfo>

namespace tn::tornivo {

void ApagarDumps(const QStringList& dumps, const TnPlanoBackup& plano,
                 const QStringList& naoConferidos, TnContextoEtapa& contexto) {
    // When the first archive was not made the dumps are the only backup of
    // the databases this run made, and they stay.
    const QStringList arquivos = plano.isEmpty() ? QStringList() : plano.first().FileBackup;
    bool compactados = !arquivos.isEmpty();
    for (const QString& nome : arquivos) {
        // A folder of the user's at the archive's name is no archive.
        compactados = compactados && QFileInfo(contexto.FDirDestino + nome).isFile();
    }
    // Nor is one that does not read back: it may not give them back.
    const bool conferidos = arquivos.isEmpty() || !naoConferidos.contains(arquivos.first());
    for (const QString& dump : dumps) {
        if (compactados && conferidos) {
            QFile::remove(dump);
        } else if (QFileInfo::exists(dump)) {
            contexto.Erros().Adicionar(
                QStringLiteral("Backup do banco mantido em ") + dump +
                (compactados ? QStringLiteral(", pois o arquivo compactado não passou na "
                                              "conferência.")
                             : QStringLiteral(", pois não foi compactado.")));
        }
    }
}

bool DeletarLocais(const TnPlanoBackup& plano, const TnDestinos& destinos,
                   const QStringList& naoComprovados, bool entregas, bool enviadoFora,
                   TnContextoEtapa& contexto) {
    // Deleting the only good copy of a backup would lose it.
    const QString& dir = contexto.FDirDestino;
    TnRelatorioErros mantidos;
    for (const QString& nome : NomesDoPlano(plano)) {
        if (naoComprovados.contains(nome)) {
            if (QFileInfo::exists(dir + nome)) {
                mantidos.Adicionar(QStringLiteral("Não Deletado: ") + dir + nome +
                                   QStringLiteral(" (o backup não passou no teste de "
                                                  "restauração)"));
            }
        } else if (entregas && destinos.Entregue(nome, enviadoFora)) {
            QFile::remove(dir + nome);
        } else if (QFileInfo::exists(dir + nome)) {
            mantidos.Adicionar(QStringLiteral("Não Deletado: ") + dir + nome +
                               QStringLiteral(" (nem todas as cópias e envios deste arquivo "
                                              "foram feitos)"));
        }
    }
    if (mantidos.Vazio()) {
        return true;
    }
    contexto.Erros().Adicionar(mantidos.Texto());
    contexto.Host().Mensagem(mantidos.Texto());
    return false;
}

} // namespace tn::tornivo
