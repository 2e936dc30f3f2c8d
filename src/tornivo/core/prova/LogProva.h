#pragma once
// "tornivo.prova": the proof that each fresh dump restores with every row.

#include <QLoggingCategory>

namespace tn::tornivo {

Q_DECLARE_LOGGING_CATEGORY(LogProva)

} // namespace tn::tornivo
