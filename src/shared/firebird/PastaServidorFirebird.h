#pragma once
// The folder of a run shared with the Firebird server of this machine that
// listens on a port, for the tools' runs through its services manager.

#include "shared/platform/ServidorLocal.h"

#include <QString>

#include <memory>

namespace tn {

// The port a client reaches when none is given: RemoteServicePort of the
// client's firebird.conf in the Firebird root, else 3050.
int PortaPadraoFirebird();

// porta: the port as a row or a connection text gives it, empty for the
// default. Null, with the reason in the user's language, when no server of
// this machine listens there or no folder can be shared with its group.
std::unique_ptr<TnPastaServidor> PastaDoServidorFirebird(const QString& porta, QString& motivo);

} // namespace tn
