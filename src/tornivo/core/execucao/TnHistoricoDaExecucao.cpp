/*
 * Carries one run's record from start to end through FColeta, and reads the job's earlier runs
 * back from the same place. Iniciar comes first, since it decides whether there is a history at
 * all. RegistrarDumps must come before RegistrarArquivos, which judges the dumps' archive by the
 * dumps already on record. RegistrarDelecaoLocal then corrects the archives added so far, and
 * Encerrar closes and writes the record.
 */
#include "tornivo/core/execucao/TnHistoricoDaExecucao.h"

#include "shared/programa/TnErro.h"
#include "shared/tempo/TnRelogio.h"
#include "tornivo/core/execucao/LogExecucao.h"
#include "tornivo/core/historico/ResumoHistorico.h"

#include <QFileInfo>

#include <optional>

namespace tn::tornivo {

void TnHistoricoDaExecucao::Iniciar(const QString& arquivoTrabalho, bool automatico) {
    FColeta.Iniciar(arquivoTrabalho, automatico);
}

QString TnHistoricoDaExecucao::AtrasoDoAgendamento(const TnEtapasExecucao& etapas,
                                                   const QString& arquivoTrabalho) const {
    // Historico() is null while no history is kept, so this test also guards the dereference
    // below.
    if (!FColeta.Ativa() || !etapas.TarefaAgendada) {
        return {};
    }
    QList<TnRegistroExecucao> registros;
    try {
        registros = FColeta.Historico()->Ler();
    } catch (const TnErro& e) {
        // An unreadable history costs only the warning: the error is logged here and goes no
        // further, whereas Registros() lets it through.
        qCWarning(LogExecucao).noquote() << e.Mensagem();
        return {};
    }
    if (registros.isEmpty()) {
        return {};
    }
    const std::optional<TnTarefaAgendada> tarefa = etapas.TarefaAgendada(arquivoTrabalho);
    return tarefa ? AvisoAgendaAtrasada(*tarefa, registros, TnRelogio::Agora()) : QString();
}

bool TnHistoricoDaExecucao::RegistrarDumps(const QList<TnDadosBase>& bases,
                                           const QStringList& dumps,
                                           const QList<TnProvaDump>& provas,
                                           TnRelatorioErros& erros) {
    bool falhou = false;
    for (qsizetype i = 0; i < dumps.size(); ++i) {
        TnDumpHistorico d;
        // The three lists are matched by position. A dump past the end of bases gets an empty
        // name, and one past the end of provas, or not tested, keeps the initial proof values of
        // TnDumpHistorico.
        d.Base = i < bases.size() ? bases[i].AsText(false) : QString();
        d.Arquivo = dumps[i];
        if (i < provas.size() && provas[i].Testado) {
            const TnProvaDump& p = provas[i];
            d.Tabelas = p.Tabelas;
            d.Registros = p.Registros;
            d.Detalhe = p.Linha;
            d.Prova = p.Conferido ? TnResultadoProva::Conferido : TnResultadoProva::Falhou;
            if (!p.Conferido) {
                falhou = true;
                erros.Adicionar(p.Linha);
            }
        }
        FColeta.AdicionarDump(d);
    }
    return falhou;
}

void TnHistoricoDaExecucao::RegistrarArquivos(const TnPlanoBackup& plano, const QString& dirDestino,
                                              const TnDestinos& destinos,
                                              const TnEnviosExecucao& envios, bool cancelado,
                                              bool provaFalhou) {
    // A cancelled run credits no way out, even one that envios holds as done.
    const auto enviado = [&](TnVia via) { return envios.Feito(via) && !cancelado; };
    for (qsizetype g = 0; g < plano.size(); ++g) {
        for (const QString& nome : plano[g].FileBackup) {
            TnArquivoHistorico a;
            a.Nome = nome;
            const QString local = dirDestino + nome;
            if (QFileInfo::exists(local)) {
                a.Destinos << dirDestino;
            }
            // Row 0 is left out because the first destination is judged by the file on disk just
            // above.
            for (int i = 1; i < destinos.Linhas().size(); ++i) {
                if (destinos.Copiado(i, nome)) {
                    a.Destinos << destinos.Linhas().at(i);
                }
            }
            a.Ftp = enviado(TnVia::Ftp);
            a.Email = enviado(TnVia::Email);
            a.Sftp = enviado(TnVia::Sftp);
            a.S3 = enviado(TnVia::S3);
            // Both flags can be false at once. With two dumps, one proven and one untested,
            // provaFalhou is false but Testado() is false too, so the archive is neither proven
            // nor disproven. Groups after the first hold no dumps and get neither flag.
            a.NaoComprovado = g == 0 && provaFalhou;
            a.Comprovado = g == 0 && !provaFalhou && FColeta.Registro().Testado();
            FColeta.AdicionarArquivo(local, a);
        }
    }
}

void TnHistoricoDaExecucao::RegistrarDelecaoLocal(const QString& dirDestino) {
    // The loop edits the record in place, hence the reference. The folder is removed by exact
    // text, so dirDestino must be spelled as it was for RegistrarArquivos.
    for (TnArquivoHistorico& a : FColeta.Arquivos()) {
        if (!QFileInfo::exists(dirDestino + a.Nome)) {
            a.Destinos.removeAll(dirDestino);
        }
    }
}

QList<TnRegistroExecucao> TnHistoricoDaExecucao::Registros() const {
    QList<TnRegistroExecucao> registros;
    if (FColeta.Ativa()) {
        registros = FColeta.Historico()->Ler();
    }
    // This run is not in the file until Encerrar writes it, so it is added from memory. Called
    // after a successful write, the list would hold it twice.
    registros.append(FColeta.Registro());
    return registros;
}

QString TnHistoricoDaExecucao::Encerrar(int codigoSaida, const QString& erros,
                                        const QStringList& notas) {
    return FColeta.Encerrar(codigoSaida, erros, notas);
}

} // namespace tn::tornivo
