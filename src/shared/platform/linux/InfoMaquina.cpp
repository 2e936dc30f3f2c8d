#include "shared/platform/InfoMaquina.h"

#include <QString>
#include <QSysInfo>

#include <unistd.h>

namespace tn {

qint64 MemoriaFisicaTotal() {
    const long paginas = sysconf(_SC_PHYS_PAGES);
    const long tamanho = sysconf(_SC_PAGESIZE);
    if (paginas <= 0 || tamanho <= 0) {
        return 0;
    }
    return qint64(paginas) * qint64(tamanho);
}

int QuantidadeProcessadores() {
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? int(n) : 1;
}

bool Maquina64Bits() {
    // uname's machine, not the build's pointer size: a 32-bit build on a
    // 64-bit kernel still serves a 64-bit Firebird.
    const QString arq = QSysInfo::currentCpuArchitecture();
    return arq.contains(QLatin1String("64")) || arq == QLatin1String("s390x");
}

} // namespace tn
