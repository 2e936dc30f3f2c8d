#pragma once
// What the machine offers to a Firebird server: memory, processors and word
// size. One header per port; each operating system implements it beside.

#include <QtGlobal>

namespace tn {

// Total physical memory in bytes; 0 when the system does not say.
qint64 MemoriaFisicaTotal();

// Logical processors the system has online; at least 1.
int QuantidadeProcessadores();

// True when the machine is 64-bit, whatever the width of this program.
bool Maquina64Bits();

} // namespace tn
