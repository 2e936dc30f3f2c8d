#pragma once
// The loop both runners share: start the tool, hand over its output bytes as
// they arrive, notice a cancel while the tool prints or stays silent, stop
// waiting for a pipe that something the tool left behind keeps open, and
// reap it. The runners differ only in what they make of the bytes.

#include "shared/processo/TnComando.h"

#include <QByteArray>

#include <atomic>
#include <functional>

namespace tn {

enum class TnFimProcesso {
    Terminou,   // codigo: the exit code, -1 when it cannot be read
    Cancelado,  // ended by us, with everything it started
    FalhaCanal, // codigo: the system's error code
    FalhaInicio // codigo: the system's error code
};

struct TnConducao {
    TnFimProcesso fim = TnFimProcesso::FalhaInicio;
    int codigo = 0;
};

// aoReceber gets each block read (it may change it); false ends the tool as
// a cancel does.
TnConducao ConduzirProcesso(const TnComando& comando, const std::atomic<bool>* cancelar,
                            const std::function<bool(QByteArray& bloco)>& aoReceber);

// A zero byte cannot be part of a tool's text; it is dropped rather than
// cutting off the rest of the read, so what is kept never depends on how the
// output happened to be split between reads.
void RemoverZeros(QByteArray& bytes);

} // namespace tn
