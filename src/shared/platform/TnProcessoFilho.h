#pragma once
// One hidden child process whose standard output and standard error share
// one pipe that the caller drains. The port hides how the operating system
// starts, reads, cancels and reaps it; the runners above it own the rules
// for lines, exit codes and cancelling.
//
// Any thread may own an object; it must be used from that thread only. The
// child runs in a process group of its own so that a cancel also ends what
// the tool itself started (a batch file's children, for instance). The child
// also ends when the thread that started it does, so that a run killed
// outright (kill -9, the OOM killer) leaves no tool of its own running.

#include "shared/processo/TnComando.h"

#include <QByteArray>

#include <memory>

namespace tn {

class TnProcessoFilho {
public:
    enum class TnInicio { Iniciado, FalhaCanal, FalhaInicio };
    enum class TnLeitura { Dados, Fim, Nada };

    TnProcessoFilho();
    // A child still running is ended with its group and reaped.
    ~TnProcessoFilho();
    TnProcessoFilho(const TnProcessoFilho&) = delete;
    TnProcessoFilho& operator=(const TnProcessoFilho&) = delete;

    // Starts the command. FalhaCanal: no pipe could be made, erro holds the
    // system's code; FalhaInicio: the program could not be started (missing,
    // not executable, bad folder), erro holds the system's code too.
    TnInicio Iniciar(const TnComando& comando, int& erro);

    // Waits at most esperaMs for output and appends what is there, at most
    // maximo bytes. Fim: the pipe is closed (every writer is gone) or broken.
    // The command's standard input bytes are fed in the same wait.
    TnLeitura Ler(QByteArray& destino, int maximo, int esperaMs);

    // True once the child itself has ended (reaped; codigo then tells how).
    bool Terminou();

    // Waits at most esperaMs for the child to end.
    bool Aguardar(int esperaMs);

    // The exit status: the exit code, or -1 when the child ended by a signal.
    int CodigoSaida() const;

    // Ends the child and its whole group: a polite request first, then force.
    void Terminar();

private:
    struct Dados;
    std::unique_ptr<Dados> d;
};

} // namespace tn
