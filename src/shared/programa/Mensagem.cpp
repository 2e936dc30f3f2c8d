/*
 * Shows a message through the installed function, or on stderr when there is none.
 */
#include "shared/programa/Mensagem.h"

#include <cstdio>
#include <mutex>

namespace tn {

namespace {
std::mutex gTrava;
TnExibidor gExibidor;
} // namespace

void DefinirExibidor(TnExibidor exibidor) {
    std::lock_guard<std::mutex> l(gTrava);
    gExibidor = std::move(exibidor);
}

void ExibirMensagem(const QString& texto) {
    TnExibidor exibidor;
    {
        // The function is copied under the lock and called outside it, so it may show another
        // message or replace itself without a deadlock.
        std::lock_guard<std::mutex> l(gTrava);
        exibidor = gExibidor;
    }
    if (exibidor) {
        exibidor(texto);
        return;
    }
    std::fprintf(stderr, "%s\n", texto.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace tn
