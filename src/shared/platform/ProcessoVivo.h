#pragma once
// Whether a process of this machine still runs, for leftovers that carry the
// id of the process that made them. One header per port; each operating
// system implements it beside.

#include <QtGlobal>

namespace tn {

// True when a process with this id exists (whoever owns it); false for ids
// that cannot be one. A recycled id reads as alive: callers only ever leave
// alone what they would otherwise remove.
bool ProcessoVivo(qint64 pid);

} // namespace tn
