#pragma once
// "fendral.udf": the UDF library copier.

#include <QLoggingCategory>

namespace tn::fendral {

Q_DECLARE_LOGGING_CATEGORY(LogUdf)

} // namespace tn::fendral
