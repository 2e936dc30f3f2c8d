#pragma once
// "fendral.banco": questions to a database.

#include <QLoggingCategory>

namespace tn::fendral {

Q_DECLARE_LOGGING_CATEGORY(LogBanco)

} // namespace tn::fendral
