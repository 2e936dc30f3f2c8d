#pragma once
// Names in a folder that the system's encoding cannot give back as text: the
// usual listing leaves them out without a word, so a backup would lose those
// files silently.

#include <QString>
#include <QStringList>

namespace tn {

// The entries of pasta whose bytes are no valid text, each as pasta + "/" +
// its name decoded with replacement characters (enough to tell the user which
// one). Empty when there are none or the folder cannot be read.
QStringList NomesIlegiveis(const QString& pasta);

} // namespace tn
