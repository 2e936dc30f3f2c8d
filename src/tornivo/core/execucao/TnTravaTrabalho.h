#pragma once
// One run of a job at a time, whoever starts it: the window's button, the
// unattended start, cron while someone presses "Iniciar". Two runs of one job
// write the same dumps and the same archive names, and each would throw away
// what the other still needs.
//
// The lock is a file beside the job file (its name + ".trava"); when that
// folder may not be written, one in the user's private runtime folder named
// after the job's path. It is held for the whole run and goes with it; a run
// that was killed leaves the file, and the next run takes it over.

#include "shared/platform/TnTravaArquivo.h"

#include <QString>

namespace tn::tornivo {

class TnTravaTrabalho {
public:
    // Takes the lock of the job file arquivoTrabalho. Raises tn::TnErro with
    // "Já existe um backup deste trabalho em andamento (processo N)." when a
    // live run holds it, or with the reason when no lock could be made.
    explicit TnTravaTrabalho(const QString& arquivoTrabalho);

    // The process id of a dead run whose lock was taken over; 0 when none.
    long long Anterior() const { return FTrava.Anterior(); }
    const QString& Caminho() const { return FCaminho; }

    // Where the lock of a job file is kept first.
    static QString CaminhoTrava(const QString& arquivoTrabalho);

private:
    TnTravaArquivo FTrava;
    QString FCaminho;
};

} // namespace tn::tornivo
