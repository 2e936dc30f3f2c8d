#pragma once
// File steps the repair, the rebuild and the restore share around the tools'
// runs: reading a gbak report, deleting a file a tool may still hold, finding
// a free name, and moving a database file aside without overwriting anything.

#include <QString>

namespace tn {

// The lines of a gbak report that contain "ERROR:" (exact case), joined by
// CR LF; empty when there are none. The report's encoding comes from its
// byte-order mark, else UTF-8 (Windows-1252 for bytes that are not UTF-8).
// Raises tn::TnErro with the system's error text when it cannot be read.
QString LerErrosLog(const QString& caminho);

// Deletes the file, waiting for it to be released: up to 31 tries 100 ms
// apart. Raises tn::TnErro with the system's error text after the last one.
// A missing file is left alone at once.
void ApagarComEspera(const QString& caminho);

// base + "." + extensao, or base + "_" + n + "." + extensao for the first
// n = 1, 2, ... whose file does not exist yet.
QString NomeLivre(const QString& base, const QString& extensao);

// Moves origem to destino: a rename on the same file system, else a copy
// made durable and then the source deleted. Never replaces: an existing
// destino (even one that appears during the move) fails the move. Raises
// tn::TnErro naming both files and the system's error text; on failure origem
// is where it was.
void MoverArquivo(const QString& origem, const QString& destino);

// Raises, before anything is touched, the error MoverArquivo would raise for
// a missing origem or an existing destino.
void ConferirMoverArquivo(const QString& origem, const QString& destino);

} // namespace tn
