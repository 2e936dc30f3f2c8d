#pragma once
// The run's error text as the user is shown it at the end: 7-Zip's console
// output is kept whole in the text, so its progress lines, runs of blank
// lines and one known harmless warning report (the "System Volume
// Information" folder a Windows drive root holds and nobody may read) are
// removed here. A text left with nothing but such lines becomes empty, so no
// message is shown for a run that went well.

#include <QString>

namespace tn::tornivo {

QString LimparErros7Zip(const QString& texto);

} // namespace tn::tornivo
