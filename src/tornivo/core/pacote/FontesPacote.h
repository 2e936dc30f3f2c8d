#pragma once
// What both packers check of a source line before packing, so that nothing
// the job names is left out without a line in the run's report.

#include "tornivo/core/etapa/TBackupFile.h"

#include <QString>

namespace tn::tornivo {

// A source line as it stands on the disk.
struct TnFonteConferida {
    // Empty when the line may be packed; else the line's error, naming it.
    QString Erro;
    // The line names a mask ("*" or "?" in its name part): searched, not checked.
    bool Mascara = false;
    // It names a folder (with or without its trailing "/") ...
    bool Pasta = false;
    // ... or a plain file.
    bool Arquivo = false;
    // The path it names, without a trailing "/" (the root stays "/").
    QString Caminho;
    // That path with every link in it resolved, the line's own last name
    // included: a link the user named is followed as written.
    QString Real;
};

// Checks one line: a name that does not exist (or whose link points
// nowhere), a device, a FIFO or a socket, a path that cannot be examined are
// errors; a folder named without its "/" is a folder.
TnFonteConferida ConferirFonte(const TBackupItem& item);

// The line a pipe, a socket or a device found inside a listed folder gets.
// Its content cannot be backed up (the 7-Zip packer stores its name alone),
// and it is a note, not an error of the run: the user listed the folder,
// and such entries (a program's socket in a home folder) come and go there.
QString TextoEntradaEspecial(const QString& caminho);

// The pipes, sockets and devices the line's search meets (a folder line, or
// a mask in its folder), outside the exclusion masks; for the packer that
// does not walk the folders itself.
QStringList EntradasEspeciais(const TBackupItem& item, const TnFonteConferida& fonte,
                              const QStringList& exclusoes);

} // namespace tn::tornivo
