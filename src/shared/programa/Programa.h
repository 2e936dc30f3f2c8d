#pragma once
// The program's own folder: the installation is one self-contained folder,
// so settings, tool copies, markers and help live beside the executable.

#include <QString>

namespace tn {

// Folder of the running executable with a trailing "/".
QString PastaPrograma();

// The program's working folder for scratch files: PastaPrograma() + "Temp/".
// Callers create it when they write there.
QString PastaTemp();

// Tests point the program folder elsewhere; an empty text restores the real one.
void DefinirPastaPrograma(const QString& pasta);

} // namespace tn
