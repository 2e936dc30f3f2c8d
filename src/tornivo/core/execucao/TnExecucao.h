#pragma once
// One run of a backup job, from the dumps to the archives in every
// destination folder. It takes the job's values (never the window), so it
// runs off the window's thread and with no display at all; everything the
// user is to see or answer goes through its host.
//
// The run owns its working state: the cancel token, the error report FErro,
// and the step context every step is handed (host, token, report, the first
// destination FDirDestino, the password FPassword, the run mode, the gbak
// log, the notice writer). The steps never see the run. Its order: the
// dumps and their proof, the job's command lines, the plan, the packer the
// job chose (TnZipBackup, or TnCompactador7Zip with CheckBoxUsar7Zip) and
// the read-back, the dumps deleted once packed and read back, the copies,
// FTP, S3, SFTP, e-mail; then the summary, the hibernation, the error list,
// the retry of failed copies, the history, the deletion of local archives
// and the retention. The run only orders them; each step's body lives
// beside it (TnPlanoEtapas, TnCompactadores, TnEnviosExecucao,
// TnAvisosExecucao, TnHistoricoDaExecucao, PlanoBackup, RemocaoLocal).
// Only PodeCancelar, Cancelar and Cancelado may be used from another thread
// while a run goes on.
//
// A run given its job file holds that job's lock (TnTravaTrabalho) from its
// first step to its last, so a second start of the job is refused before it
// touches anything. A notice that cannot be written is an error line, never
// the end of the run.
//
// Per-file failures never end a run: each step adds one line to FErro and
// the run shows the collected text at its end. Executar raises tn::TnErro
// only when the run cannot go on (7-Zip missing, a dump failure of an
// interactive run); the work of the run is then ended the same way
// (progress bar hidden, working folder restored) and nothing is deleted. A
// step that ends the run without any message (TnAbortoSilencioso) makes
// Executar return Interrompida.

#include "tornivo/core/etapa/TBackupFile.h"
#include "tornivo/core/etapa/TnCancelamento.h"
#include "tornivo/core/etapa/TnContextoEtapa.h"
#include "tornivo/core/etapa/TnHostExecucao.h"
#include "tornivo/core/etapa/TnRelatorioErros.h"
#include "tornivo/core/execucao/TnAvisosExecucao.h"
#include "tornivo/core/execucao/TnCompactadores.h"
#include "tornivo/core/execucao/TnEnviosExecucao.h"
#include "tornivo/core/execucao/TnEtapasExecucao.h"
#include "tornivo/core/execucao/TnHistoricoDaExecucao.h"
#include "tornivo/core/execucao/TnPlanoEtapas.h"
#include "tornivo/core/trabalho/TnTrabalho.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

namespace tn::tornivo {

class TnArquivosAnteriores;
class TnDestinos;
class TnZipBackup;

enum class TnResultadoExecucao {
    Sucesso,     // every step went well
    ComErros,    // the run ended, with error lines
    Interrompida // a step ended the run without a message
};

class TnExecucao {
public:
    explicit TnExecucao(TnHostExecucao& host, TnEtapasExecucao etapas = TnEtapasExecucao::Padrao());
    ~TnExecucao();
    TnExecucao(const TnExecucao&) = delete;
    TnExecucao& operator=(const TnExecucao&) = delete;

    // Runs the job once. automatico: started unattended, nobody may be
    // watching (dump failures become notices instead of ending the run).
    // arquivoTrabalho: the job's settings file; while the run goes on no
    // other run of that file may start (tn::TnErro before anything is done),
    // and the run is recorded in the job's history beside it. Empty: no lock
    // and no history (a job never saved).
    TnResultadoExecucao Executar(const TnTrabalho& trabalho, bool automatico,
                                 const QString& arquivoTrabalho = {});

    // The cancel button's question ("Cancelar Tornivo?") is asked whenever a
    // run is working.
    bool PodeCancelar() const { return FTrabalhando; }
    // The user confirmed cancelling: the run's cancel token is set, so the
    // step under way stops as soon as it can (a running program is ended,
    // the archive being written is removed, the upload is broken off) and
    // the run skips what is left of its work, then shows its summary and
    // errors as usual. Nothing while no run is working.
    void Cancelar();
    bool Cancelado() const { return FCancelamento.Cancelado(); }

    // The error text of the last run (FErro), as its end left it.
    const QString& Erro() const { return FErro.Texto(); }

    // The outside steps; a test may replace them between runs.
    TnEtapasExecucao& Etapas() { return FEtapas; }
    // The ZIP packer lives as long as the run object (the window's), so a
    // second run reuses its component.
    TnZipBackup& Zip() { return FCompactadores.Zip(); }
    // What the last run recorded in its history.
    const TnRegistroExecucao& Registro() const { return FHistorico.Registro(); }

private:
    // A fresh error report, context and state of every step for a run of
    // trabalho, as it stands now.
    void Preparar(const TnTrabalho& trabalho, bool automatico);
    TnResultadoExecucao ExecutarEtapas(const TnTrabalho& trabalho, bool automatico);
    // The history's record of the run and what follows the end of every run.
    void Encerrar(int codigoSaida, const QString& erros);
    // Changes a field of the job for the rest of the run and tells the host,
    // which shows it and counts the job as edited.
    void AlterarCampo(const char* campo, QString TnTrabalho::*membro, const QString& valor);
    void NormalizarDestinos();
    QStringList FazerDumps();
    void ProvarDumps(const QStringList& dumps);
    void ExecutarLinhasDoTrabalho();
    void RemoverLinhasVaziasOrigem();
    void Planejar(TnPlanoBackup& plano, const QStringList& dumps);
    // Packs and reads back the plan; true when every archive is whole and
    // holds every database.
    bool Compactar(TnCompactador& compactador, TnPlanoBackup& plano, const QStringList& dumps);
    void ManterOuDescartarAnteriores(bool completo, const TnPlanoBackup& plano);
    // The error line of each earlier archive kept beside this run's.
    void RelatarMantidos(TnArquivosAnteriores& anteriores);
    void Copiar(const TnPlanoBackup& plano);
    // Copies that do not read back are gone and no longer count as made.
    void ConferirCopias(const TnPlanoBackup& plano);
    void Enviar(const TnPlanoBackup& plano);
    // The host told which step starts now.
    void Etapa(const QString& nome);
    // A run ended by a step: every earlier archive back as it was.
    void DesfazerTrabalho(const QString& pastaAnterior);
    void EncerrarTrabalho(const QString& pastaAnterior);
    bool RepetirCopias(const TnPlanoBackup& plano);
    bool DeletarLocais(const TnPlanoBackup& plano);
    // Old backups the job's retention no longer keeps leave every place.
    void ReterAntigos(const TnPlanoBackup& plano);

    TnHostExecucao& FHost;
    TnEtapasExecucao FEtapas;
    TnCancelamento FCancelamento;
    TnRelatorioErros FErro;
    TnContextoEtapa FContexto;
    TnTrabalho FTrabalho;
    TnPlanoEtapas FPlanoEtapas;
    std::unique_ptr<TnDestinos> FDestinos;
    TnCompactadores FCompactadores;
    std::unique_ptr<TnArquivosAnteriores> FAnteriores;
    // The same for the copies in the other destination lines.
    std::unique_ptr<TnArquivosAnteriores> FCopiasAnteriores;
    TnEnviosExecucao FEnvios;
    TnAvisosExecucao FAvisos;
    TnHistoricoDaExecucao FHistorico;
    QString FNomeTrabalho;
    QString FArquivoTrabalho;
    QString FResumo;
    QString FAtraso;
    // A dump of this run did not pass its proof of restore: the archive
    // holding the dumps is not to be trusted as a backup.
    bool FProvaFalhou = false;
    // The archives of this run that did not read back after packing.
    QStringList FNaoConferidos;
    std::atomic<bool> FTrabalhando{false};
};

} // namespace tn::tornivo
