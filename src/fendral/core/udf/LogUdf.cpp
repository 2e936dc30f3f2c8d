/*
 * Defines the UDF copier's logging category, with debug messages off by default.
 */
#include "fendral/core/udf/LogUdf.h"

namespace tn::fendral {

Q_LOGGING_CATEGORY(LogUdf, "fendral.udf", QtInfoMsg)

} // namespace tn::fendral
