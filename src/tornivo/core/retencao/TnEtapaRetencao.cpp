/*
 * Runs retention for one job. ReterBackups first gathers what the decision rests on: the rule, the
 * run history and the other jobs' patterns, and gives up before touching any place if one of them
 * fails. It then builds a single TnRetencao and applies it to the places one after another,
 * passing notes, removals and errors to the context. ArquivosComprovados supplies the proven names
 * from the history.
 */
#include "tornivo/core/retencao/TnEtapaRetencao.h"

#include "shared/programa/TnErro.h"
#include "shared/tempo/TnRelogio.h"
#include "tornivo/core/etapa/TBackupFile.h"
#include "tornivo/core/retencao/TnLugaresRetencao.h"
#include "tornivo/core/retencao/TnOutrosTrabalhos.h"
#include "tornivo/core/retencao/TnRetencao.h"

#include <QSet>

namespace tn::tornivo {

QStringList ArquivosComprovados(const QList<TnRegistroExecucao>& registros) {
    QStringList comprovados;
    QSet<QString> vistos;
    // Walks from the newest run back, so the first sight of a name is its latest making. If a name
    // was proven in run 1 and made again unproven in run 3, run 3 marks it as seen and run 1 no
    // longer counts.
    for (auto r = registros.crbegin(); r != registros.crend(); ++r) {
        for (const TnArquivoHistorico& a : r->Arquivos) {
            if (vistos.contains(a.Nome)) {
                continue;
            }
            vistos.insert(a.Nome);
            if (a.Comprovado) {
                comprovados << a.Nome;
            }
        }
    }
    return comprovados;
}

QStringList ReterBackups(const TnEntradaRetencao& e, TnContextoEtapa& contexto) {
    QString erro;
    const TnRegraRetencao regra = TnRegraRetencao::DoTrabalho(e.Trabalho, erro);
    if (!erro.isEmpty()) {
        contexto.Erros().Adicionar(erro);
        return {};
    }
    // A run that made no archive names no series to prune.
    if (!regra.Ativa() || e.Prefixos.isEmpty()) {
        return {};
    }
    contexto.Host().Status(QStringLiteral("Retenção"));
    QList<TnRegistroExecucao> registros;
    try {
        // With no callback the history is taken as empty and the step goes on with no proven
        // names.
        registros = e.Registros ? e.Registros() : QList<TnRegistroExecucao>();
    } catch (const TnErro& x) {
        // Without the history the proven backup is not known.
        contexto.Erros().Adicionar(QStringLiteral("Retenção: ") + x.Mensagem() +
                                   QStringLiteral(" Nenhum backup antigo foi removido."));
        return {};
    }
    QStringList erros;
    const QList<TnOutroTrabalho> outros = LerOutrosTrabalhos(
        ArquivosDeOutrosTrabalhos(e.ArquivoTrabalho, e.Agendados ? e.Agendados() : QStringList()),
        erros);
    // One unreadable job stops retention in all places: its patterns are unknown, so its backups
    // could not be told from this job's.
    if (!erros.isEmpty()) {
        for (const QString& linha : erros) {
            contexto.Erros().Adicionar(
                QStringLiteral("Retenção: ") + linha +
                QStringLiteral(" Nenhum backup antigo foi removido, pois os nomes dos backups "
                               "desse trabalho não puderam ser conhecidos."));
        }
        return {};
    }
    const TnRetencao retencao(regra,
                              TnPadraoBackup(e.Trabalho.EditMascara, e.Prefixos,
                                             {ExtensaoBackup(e.Trabalho.CheckBoxUsar7Zip)}),
                              ArquivosComprovados(registros), TnRelogio::Agora(), e.DaExecucao);
    QStringList removidos;
    for (const TnLugarRetencao& lugar : LugaresRetencao(e.Trabalho)) {
        // Only jobs that deliver to this same place matter here. A job that shares just the FTP
        // folder has no say in the local one.
        QList<TnOutroPadrao> aqui;
        for (const TnOutroTrabalho& o : outros) {
            if (o.Lugares.contains(lugar.Chave)) {
                aqui.append({o.Arquivo, o.Padrao});
            }
        }
        TnResultadoRetencao r;
        // Opening and pruning share one try, so a place that fails adds its error line and the
        // loop goes on to the next.
        try {
            const std::unique_ptr<TnPastaRetencao> pasta = lugar.Abrir();
            r = retencao.Aplicar(*pasta, aqui);
        } catch (const TnErro& x) {
            r.Erros << QStringLiteral("Retenção: ") + x.Mensagem();
        }
        for (const QString& linha : r.Notas) {
            contexto.Nota(linha);
        }
        // The history keeps these in a list of their own.
        for (const QString& linha : r.Removidos) {
            contexto.Host().Nota(linha);
        }
        for (const QString& linha : r.Erros) {
            contexto.Erros().Adicionar(linha);
        }
        removidos += r.Removidos;
    }
    return removidos;
}

} // namespace tn::tornivo
