/*
 * Builds the list of archive groups a run will make, then uses the prefixes of those groups to
 * find temporary files that interrupted runs left in the destinations. The plan has to be built
 * before the cleanup, which takes its file patterns from it. Both steps report through notes on
 * the context, not through error lines.
 */
#include "tornivo/core/execucao/PlanoBackup.h"

#include "shared/arquivo/ArquivoExclusivo.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace tn::tornivo {

void MontarPlano(TnPlanoBackup& plano, const QStringList& dumps, const QStringList& linhas,
                 const QString& carimbo, const QString& extensao, TnContextoEtapa& contexto) {
    // The plan must come in empty, so that first() is this new group. It is added even when there
    // are no dumps, which keeps the job's own groups from index 1 on.
    plano.append(TBackupFile());
    for (const QString& dump : dumps) {
        plano.first().BackupItems.append(TBackupItem::DoTexto(dump));
    }
    for (const QString& linha : linhas) {
        // Only the text before the first ";" counts: "_a/b;x" gives "_a/b" and a note, while
        // "_a;x/y" gives none.
        const QString escrito = linha.section(QLatin1Char(';'), 0, 0);
        if (linha.startsWith(QLatin1Char('_')) && escrito.contains(QLatin1Char('/'))) {
            contexto.Nota(QStringLiteral("O nome de grupo \"") + escrito +
                          QStringLiteral("\" tem \"/\": o arquivo desse grupo se chama ") +
                          carimbo + PrefixoDoGrupo(linha) + extensao +
                          QStringLiteral(", na primeira pasta do destino."));
        }
    }
    MontarArquivosBackup(plano, linhas, carimbo, extensao);
}

void RemoverTemporariosDoPlano(const TnPlanoBackup& plano, const QStringList& linhasDestino,
                               bool usar7Zip, TnContextoEtapa& contexto) {
    const QString extensao = usar7Zip ? QStringLiteral(".7z*") : QStringLiteral(".z*");
    for (const QString& linha : linhasDestino) {
        if (linha.isEmpty() || !QFileInfo(linha).isDir()) {
            continue;
        }
        // A set, so groups that share a prefix search the folder once. With prefix "_a" and 7-Zip
        // the pattern is "*_a.7z*": the first star takes any stamp, the last one volume numbers
        // and temporary endings.
        QSet<QString> padroes;
        for (const TBackupFile& grupo : plano) {
            padroes.insert(QLatin1Char('*') + grupo.Prefix + extensao);
        }
        for (const QString& padrao : padroes) {
            for (const QString& morto :
                 tn::RemoverTemporariosMortos(QDir::cleanPath(linha), padrao)) {
                contexto.Nota(QStringLiteral("Removido o arquivo temporário de um backup "
                                             "interrompido: ") +
                              morto);
            }
        }
    }
}

} // namespace tn::tornivo
