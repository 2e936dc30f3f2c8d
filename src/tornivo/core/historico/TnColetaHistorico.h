#pragma once
// Gathers the record of one run while it goes on, from what the run knows
// at each point (the dumps before they are packed and deleted, the archives
// once delivered), and hands it to the history at the end. A record that
// cannot be written is the run's error line, never the end of the run.

#include "tornivo/core/historico/TnHistorico.h"
#include "tornivo/core/historico/TnRegistroExecucao.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tn::tornivo {

class TnColetaHistorico {
public:
    // arquivoTrabalho: the job's settings file; empty or missing: the run
    // keeps no history (a job never saved).
    void Iniciar(const QString& arquivoTrabalho, bool automatico);
    bool Ativa() const { return FHistorico.has_value(); }
    const TnHistorico* Historico() const { return FHistorico ? &*FHistorico : nullptr; }

    // A dump as it lies on disk now (its size is read here).
    void AdicionarDump(TnDumpHistorico dump);
    QList<TnDumpHistorico>& Dumps() { return FRegistro.Dumps; }
    // An archive in the first destination (its size and SHA-256 are read
    // here) with the destination folders that hold a copy.
    void AdicionarArquivo(const QString& caminho, TnArquivoHistorico arquivo);
    QList<TnArquivoHistorico>& Arquivos() { return FRegistro.Arquivos; }
    // One old backup file the retention removed.
    void AdicionarRemovido(const QString& linha) { FRegistro.Removidos.append(linha); }

    // Ends the record and writes it. Gives the error line of a record that
    // could not be written; empty when all went well or no history is kept.
    QString Encerrar(int codigoSaida, const QString& erros, const QStringList& notas = {});
    const TnRegistroExecucao& Registro() const { return FRegistro; }

private:
    std::optional<TnHistorico> FHistorico;
    TnRegistroExecucao FRegistro;
};

// The SHA-256 of a file in hexadecimal; empty when it cannot be read.
QString Sha256Arquivo(const QString& caminho);

} // namespace tn::tornivo
