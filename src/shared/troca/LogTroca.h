#pragma once
// "shared.troca": the journal of every database swap and what the start of a
// program did with the swaps it found interrupted.

#include <QLoggingCategory>

namespace tn {

Q_DECLARE_LOGGING_CATEGORY(LogTroca)

} // namespace tn
