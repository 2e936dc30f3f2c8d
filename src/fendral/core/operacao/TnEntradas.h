#pragma once
// What the wizard's fields hold when an operation starts. The work runs off
// the window's thread, so it reads this copy, never the widgets; the fields
// cannot change meanwhile because the window locks them while a tool runs.

#include <QDateTime>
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

// The checked copy of a local database that the repair works on: the
// original itself is never handed to a tool that may write into it.
struct TnCopiaTrabalho {
    QString original; // the database it copies
    QString caminho;  // the copy
    // The original's size and modification time when it was copied: a copy
    // of an original that changed since is no copy of it any more.
    qint64 tamanho = -1;
    QDateTime modificado;
    bool alterada = false; // mended since: no longer the original's bytes
};

// The window fields that outlive one operation.
struct TnEstado {
    QString FGDBcp; // working database of the current operation
    QString FGDBnw; // database being produced (during a rebuild also the old file's new name)
    QString FGBK;   // backup file of the current operation
    TnCopiaTrabalho FCopia;
};

// The page-size switch as shown in command lines: empty, or
// " -PAGE_SIZE " + size + " ".
QString ParametroPageSize(const QString& pageSize);

} // namespace tn::fendral
