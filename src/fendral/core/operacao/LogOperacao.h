#pragma once
// "fendral.operacao": verify, mend and rebuild, each gbak and gfix command line and its end.

#include <QLoggingCategory>

namespace tn::fendral {

Q_DECLARE_LOGGING_CATEGORY(LogOperacao)

} // namespace tn::fendral
