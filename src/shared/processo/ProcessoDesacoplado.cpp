#include "shared/processo/ProcessoDesacoplado.h"

#include <QProcess>

#include <mutex>

namespace tn {

namespace {
std::mutex gTrava;
TnIniciador gIniciador;
} // namespace

bool IniciarDesacoplado(const QString& programa, const QStringList& argumentos) {
    TnIniciador iniciador;
    {
        std::lock_guard<std::mutex> l(gTrava);
        iniciador = gIniciador;
    }
    if (iniciador) {
        return iniciador(programa, argumentos);
    }
    return QProcess::startDetached(programa, argumentos);
}

void DefinirIniciadorDesacoplado(TnIniciador iniciador) {
    std::lock_guard<std::mutex> l(gTrava);
    gIniciador = std::move(iniciador);
}

} // namespace tn
