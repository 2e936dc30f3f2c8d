#include "shared/programa/ErroSistema.h"

#include <cerrno>
#include <cstring>

namespace tn {

QString TextoErroWindows(int codigo) {
    char buffer[512];
    // GNU strerror_r returns the text, which may or may not live in buffer.
    const char* texto = strerror_r(codigo, buffer, sizeof buffer);
    return QStringLiteral("Windows Erro %1 - %2").arg(codigo).arg(QString::fromLocal8Bit(texto));
}

QString TextoUltimoErroWindows() {
    const int codigo = errno;
    return TextoErroWindows(codigo);
}

} // namespace tn
