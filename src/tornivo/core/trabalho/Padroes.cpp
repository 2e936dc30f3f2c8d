#include "tornivo/core/trabalho/Padroes.h"

namespace tn {

QString OrigemPadrao() {
    return QStringLiteral("/vOvevuzi/Usuario/");
}

QString DestinoPadrao() {
    return QStringLiteral("/vOvevuzi/Backup/");
}

} // namespace tn
