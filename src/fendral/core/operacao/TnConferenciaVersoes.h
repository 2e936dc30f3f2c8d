#pragma once
// ConferirVersoes: gfix and the client library must carry gbak's version,
// or the tools misread each other's files. Where a versioned copy of the
// right version sits beside the file, it is put in place (the old file is
// kept under its own versioned name); otherwise the user is warned.

#include "fendral/core/operacao/TnHost.h"

#include <QString>

namespace tn::fendral {

class TnConferenciaVersoes {
public:
    TnConferenciaVersoes(TnHost& host, const QString& gfix, const QString& gbak);

    // True when the versions match, after repairing what could be repaired.
    bool Conferir();

private:
    bool ConferirGfix(const QString& referencia);
    bool ConferirCliente(const QString& referencia);

    TnHost& FHost;
    QString FGfix;
    QString FGbak;
};

} // namespace tn::fendral
