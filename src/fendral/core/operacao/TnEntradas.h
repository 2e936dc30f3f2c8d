#pragma once
// What the wizard's fields hold when an operation starts. The work runs off
// the window's thread, so it reads this copy, never the widgets; the fields
// cannot change meanwhile because the window locks them while a tool runs.

#include <QString>

namespace tn::fendral {

struct TnEntradas {
    QString banco;    // nEditGDB: local path or server/port:path, database or backup
    QString gfix;     // nEditgfix
    QString gbak;     // nEditgbak
    QString usuario;  // EditUsuario
    QString senha;    // EditSenha
    QString pageSize; // cBoxPageSize: empty for "Manter o mesmo", else "4096", ...
};

// The window fields that outlive one operation.
struct TnEstado {
    QString FGDBcp; // working database of the current operation
    QString FGDBnw; // database being produced (during a rebuild also the old file's new name)
    QString FGBK;   // backup file of the current operation
};

// The page-size switch as shown in command lines: empty, or
// " -PAGE_SIZE " + size + " ".
QString ParametroPageSize(const QString& pageSize);

} // namespace tn::fendral
