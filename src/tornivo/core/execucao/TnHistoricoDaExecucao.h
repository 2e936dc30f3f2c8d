#pragma once
// The history's side of one run: what it gathers as the run goes on (the
// dumps with their proof of restore, then the archives with the places
// their copies reached) and what the run reads back from the job's earlier
// runs (the late-schedule warning, the records retention goes by).

#include "tornivo/core/entrega/TnDestinos.h"
#include "tornivo/core/etapa/TBackupFile.h"
#include "tornivo/core/etapa/TnRelatorioErros.h"
#include "tornivo/core/execucao/TnEnviosExecucao.h"
#include "tornivo/core/execucao/TnEtapasExecucao.h"
#include "tornivo/core/historico/TnColetaHistorico.h"
#include "tornivo/core/prova/TnProvaRestauracao.h"
#include "tornivo/core/trabalho/TnDadosBase.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tn::tornivo {

class TnHistoricoDaExecucao {
public:
    // arquivoTrabalho: the job's settings file; empty: no history is kept.
    void Iniciar(const QString& arquivoTrabalho, bool automatico);

    // The late-schedule warning of an unattended run; empty when there is
    // none or it cannot be told. A job that never ran has nothing to be
    // late against, so the scheduler is not even asked.
    QString AtrasoDoAgendamento(const TnEtapasExecucao& etapas,
                                const QString& arquivoTrabalho) const;

    // The dumps of the run, one per database row of bases, each with the
    // outcome of its proof when it was tested (provas, in the same order).
    // A proof that failed is a line of erros; true when any did.
    bool RegistrarDumps(const QList<TnDadosBase>& bases, const QStringList& dumps,
                        const QList<TnProvaDump>& provas, TnRelatorioErros& erros);
    // Every archive of the plan in dirDestino with the places that got it.
    // A way out counts only when the run was not cancelled; the dumps'
    // archive (group 0) is proven or not as the dumps were.
    void RegistrarArquivos(const TnPlanoBackup& plano, const QString& dirDestino,
                           const TnDestinos& destinos, const TnEnviosExecucao& envios,
                           bool cancelado, bool provaFalhou);

    // After the local archives were deleted: an archive no longer in
    // dirDestino no longer counts that folder among its places.
    void RegistrarDelecaoLocal(const QString& dirDestino);
    // One old backup file the retention removed.
    void AdicionarRemovido(const QString& linha) { FColeta.AdicionarRemovido(linha); }

    // The job's runs, oldest first, this run's last; tn::TnErro when the
    // history cannot be read.
    QList<TnRegistroExecucao> Registros() const;
    // Ends the record and writes it; the error line of a record that could
    // not be written, else empty.
    QString Encerrar(int codigoSaida, const QString& erros, const QStringList& notas);
    const TnRegistroExecucao& Registro() const { return FColeta.Registro(); }

private:
    TnColetaHistorico FColeta;
};

} // namespace tn::tornivo
