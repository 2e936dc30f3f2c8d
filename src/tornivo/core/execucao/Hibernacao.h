#pragma once
// The end of a run with "Hibernar ao finalizar" ticked: the host counts down
// (a window with "Sim" and "Não", or standard error with nobody at the
// screen) and, unless someone refused, the machine is asked to hibernate.
// The run calls this after its summary and before it shows its error list.

#include "tornivo/core/etapa/TnHostExecucao.h"
#include "tornivo/core/trabalho/TnTrabalho.h"

namespace tn::tornivo {

// Seconds the countdown gives the person at the machine.
inline constexpr int SegundosHibernar = 30;

// Nothing when the job does not ask for it. Every refusal of the system is
// silent; the call returns when the machine is back (or at once).
void HibernarAoFinalizar(const TnTrabalho& trabalho, TnHostExecucao& host);

} // namespace tn::tornivo
