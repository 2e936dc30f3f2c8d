#pragma once
// The log of a scheduled run. The scheduled line starts tornivo with its
// standard output and standard error appended to "<job>.log" beside the
// settings file, so the administrator can read what each night did. When the
// standard error is that file, every run is headed by its start and closed
// by its outcome, and the file is kept bounded: past the limit the oldest
// runs are dropped, whole lines at a time, before a new run starts.
//
// Started by hand on a terminal (or with output anywhere else) nothing is
// added and nothing is cut.

#include <QString>

namespace tn::tornivo {

class TnRegistroAgendado {
public:
    static constexpr qint64 LimitePadrao = 1024 * 1024;

    // arquivoConfiguracao: the job the run is for. descritor: where the run
    // writes (standard error by default). limite: the largest size the log
    // may have before a run; half of it is kept when it is cut.
    explicit TnRegistroAgendado(const QString& arquivoConfiguracao, bool restore, int descritor = 2,
                                qint64 limite = LimitePadrao);

    // True when the run writes into its job's log.
    bool Ativo() const { return FAtivo; }

    // Closes the run's part of the log with the exit code and its meaning.
    void Finalizar(int codigo);

private:
    void Escrever(const QString& texto);

    int FDescritor;
    bool FAtivo = false;
};

} // namespace tn::tornivo
