#pragma once
// One run of a backup job, from the dumps to the archives in every
// destination folder. It takes the job's values (never the window), so it
// runs off the window's thread and with no display at all; everything the
// user is to see or answer goes through its host.
//
// The run's fields are those the steps share (error text, first
// destination, password, the group being packed); the steps are functions
// that take the run. Only Cancelar and the phase flags may be used from
// another thread while a run goes on.
//
// Per-file failures never end a run: each step appends one line to FErro
// and the run shows the collected text at its end. Executar raises tn::TnErro
// only when the run cannot go on (7-Zip missing, a dump failure of an
// interactive run); the work of the run is then ended the same way
// (progress bar hidden, working folder restored) and nothing is deleted. A
// step that ends the run without any message (TnAbortoSilencioso) makes
// Executar return Interrompida.

#include "tornivo/core/execucao/TnEtapasExecucao.h"
#include "tornivo/core/etapa/TnHostExecucao.h"
#include "tornivo/core/etapa/TBackupFile.h"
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
    TnResultadoExecucao Executar(const TnTrabalho& trabalho, bool automatico);

    // The cancel button's question ("Cancelar Tornivo?") is asked whenever a
    // run is working.
    bool PodeCancelar() const { return FTrabalhando; }
    // The user confirmed cancelling: the step under way stops as soon as it
    // can (a running program is ended, the archive being written is removed,
    // the upload is broken off) and the run skips what is left of its work,
    // then shows its summary and errors as usual.
    void Cancelar();
    bool Cancelado() const { return FCancelado; }
    const std::atomic<bool>* SinalCancelamento() const { return &FCancelado; }
    // A step that wrote its own line about the cancel says so, so that the
    // run does not add its general one.
    void CancelamentoRegistrado() { FCancelamentoRegistrado = true; }

    TnHostExecucao& Host() { return FHost; }
    TnEtapasExecucao& Etapas() { return FEtapas; }
    TnZipBackup& Zip();
    // The job as this run read it at its start, with the run's own edits.
    const TnTrabalho& Trabalho() const { return FTrabalho; }
    // The destination lines after NormalizarDestinos; line 0 is FDirDestino.
    const QStringList& Destinos() const;

    // Changes a field of the job for the rest of the run and tells the host,
    // which shows it and counts the job as edited.
    void AlterarCampo(const char* campo, QString TnTrabalho::*membro, const QString& valor);

    // Output handler of the dump step (the 7-Zip packer has its own).
    void LinhaSaidaGbak(const QString& linha);
    // A notice with the connection of the first database row.
    void GravarAviso(const QString& titulo, const QString& mensagem);

    // Run-wide fields shared with the steps.
    QString FErro;
    QString FDirDestino;
    QString FPassword;
    QString FLogGBak;
    QString FLogCmd;
    QString FFile7Zip;
    TBackupFile* FBackupFileAtual = nullptr;
    bool FModoAutomatico = false;

    std::atomic<bool> EmZip{false};
    std::atomic<bool> EmFTP{false};
    std::atomic<bool> Em7Zip{false};
    std::atomic<bool> Cancel7Zip{false};

private:
    void NormalizarDestinos();
    void RemoverLinhasVaziasOrigem();
    void Planejar(TnPlanoBackup& plano, const QStringList& dumps);
    void Compactar(TnPlanoBackup& plano);
    void ApagarDumps(const QStringList& dumps, const TnPlanoBackup& plano);
    void Entregar(const TnPlanoBackup& plano);
    void EncerrarTrabalho(const QString& pastaAnterior);
    bool RepetirCopias(const TnPlanoBackup& plano);
    bool DeletarLocais(const TnPlanoBackup& plano);

    TnHostExecucao& FHost;
    TnEtapasExecucao FEtapas;
    TnTrabalho FTrabalho;
    std::unique_ptr<TnDestinos> FDestinos;
    // The ZIP component lives as long as the run object (the window's), so a
    // second run reuses it.
    std::unique_ptr<TnZipBackup> FZip;
    std::unique_ptr<TnArquivosAnteriores> FAnteriores;
    bool FFtpFalhou = false;
    bool FEmailFalhou = false;
    std::atomic<bool> FTrabalhando{false};
    std::atomic<bool> FCancelado{false};
    bool FCancelamentoRegistrado = false;
};

} // namespace tn::tornivo
