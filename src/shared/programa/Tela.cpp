/*
 * Decides from environment variables alone, without connecting to a display: a named platform
 * needs its own variable, otherwise either one is enough.
 */
#include "shared/programa/Tela.h"

#include <QString>
#include <QtGlobal>

namespace tn {

bool HaTela() {
    const QString plataforma = qEnvironmentVariable("QT_QPA_PLATFORM").toLower();
    // Prefixes are compared because a platform name may carry options after a colon.
    if (plataforma.startsWith(QLatin1String("offscreen")) ||
        plataforma.startsWith(QLatin1String("minimal"))) {
        return false;
    }
    const bool x11 = !qEnvironmentVariable("DISPLAY").isEmpty();
    const bool wayland = !qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty();
    if (plataforma.startsWith(QLatin1String("xcb"))) {
        return x11;
    }
    if (plataforma.startsWith(QLatin1String("wayland"))) {
        return wayland;
    }
    return x11 || wayland;
}

} // namespace tn
