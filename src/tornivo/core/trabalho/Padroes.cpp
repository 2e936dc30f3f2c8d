/*
 * Supplies the fixed default folder paths, each ending in a slash.
 */
#include "tornivo/core/trabalho/Padroes.h"

namespace tn::tornivo {

QString OrigemPadrao() {
    return QStringLiteral("/vOvevuzi/Usuario/");
}

QString DestinoPadrao() {
    return QStringLiteral("/vOvevuzi/Backup/");
}

} // namespace tn::tornivo
