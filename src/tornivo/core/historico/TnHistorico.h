#pragma once
// The history of a job: one line per run in "<job>.historico.jsonl" beside
// the job's settings file (JSON Lines), oldest first, kept to the newest
// MaximoExecucoes runs. The window's runs and the unattended ones write it
// alike; the window reads it for its status line and its "Histórico" window.
//
// A run is added by writing the whole file anew beside it and renaming it
// over the old one, so a process killed at any moment leaves either the
// old file or the new one, never half a line. A new file is private to its
// owner (0600) and made exclusively; a history that is a symbolic link is
// refused, so a run as root never writes through someone's link. Lines that
// are not runs (edited by hand, cut by a full disk elsewhere) are kept as
// they are and skipped when reading.

#include "tornivo/core/historico/TnRegistroExecucao.h"

#include <QList>
#include <QString>

namespace tn::tornivo {

class TnHistorico {
public:
    static constexpr int MaximoExecucoes = 1000;

    explicit TnHistorico(QString caminho) : FCaminho(std::move(caminho)) {}
    // The history of the job saved in arquivoTrabalho.
    static TnHistorico DoTrabalho(const QString& arquivoTrabalho);

    const QString& Caminho() const { return FCaminho; }

    // Every run recorded, oldest first; empty when there is no file. Raises
    // tn::TnErro when the file exists but cannot be read.
    QList<TnRegistroExecucao> Ler() const;

    // Adds the run as the newest line and drops the oldest beyond the limit.
    // Raises tn::TnErro with a Portuguese message when the file cannot be
    // written; the file is then as it was.
    void Acrescentar(const TnRegistroExecucao& registro) const;

private:
    QString FCaminho;
};

} // namespace tn::tornivo
