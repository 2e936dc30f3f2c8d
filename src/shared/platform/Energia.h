#pragma once
// Port: putting the machine to sleep at the end of a run. The system decides
// whether it allows hibernating or suspending; every refusal, a missing
// power service and any failure on the way are silent, so the run simply
// goes on.

#include <QString>

namespace tn {

// Asks the system to hibernate (suspender false) or to suspend to memory
// (true) when it allows that, without asking anyone for rights. Returns once
// the system has answered. What the system last said it allows is kept for
// the process: when it cannot be asked again, that answer stands.
void Hibernar(bool suspender);

// Where the power service is asked. The default is the system's own; tests
// name a private message bus by its address ("unix:path=..."). An empty
// text restores the default.
void DefinirBarramentoEnergia(const QString& endereco);

} // namespace tn
