/*
 * Sends the static readers to the installed replacement or, when there is none, to the system's
 * clock. Each replacement remembers the one before it, so Instalar and Restaurar work as a stack.
 * On leaving, a replacement passes its last reading to the clock that returns, which adds an
 * offset if it is behind.
 */
#include "shared/tempo/TnRelogio.h"

#include <QtGlobal>

#include <atomic>
#include <chrono>

namespace tn {

namespace {

class TnRelogioSistema final : public TnRelogio {
protected:
    QDateTime LerAgora() const override { return QDateTime::currentDateTime(); }

    std::int64_t LerNs() const override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count() +
               FDeslocamento.load(std::memory_order_relaxed);
    }

    void ContinuarDe(std::int64_t ns) override {
        const std::int64_t atraso = ns - LerNs();
        // Only a lag is made up: at 500 with ns 800 the offset grows by 300, while a clock already
        // past ns is left as it is.
        if (atraso > 0) {
            FDeslocamento.fetch_add(atraso, std::memory_order_relaxed);
        }
    }

private:
    // Grows when a replacement ran ahead of the system's clock.
    std::atomic<std::int64_t> FDeslocamento{0};
};

TnRelogio& Sistema() {
    // Built on first use, so it also serves readings taken while other statics are being
    // initialised.
    static TnRelogioSistema relogio;
    return relogio;
}

// Null while the system's clock is in place.
std::atomic<TnRelogio*> gAtual{nullptr};

TnRelogio& Atual() {
    TnRelogio* r = gAtual.load(std::memory_order_acquire);
    return r != nullptr ? *r : Sistema();
}

} // namespace

QDateTime TnRelogio::Agora() {
    return Atual().LerAgora();
}

std::int64_t TnRelogio::Ns() {
    return Atual().LerNs();
}

std::int64_t TnRelogio::Ms() {
    return Ns() / 1000000;
}

void TnRelogio::Instalar() {
    FAnterior = gAtual.exchange(this, std::memory_order_acq_rel);
}

void TnRelogio::Restaurar() {
    Q_ASSERT(gAtual.load() == this);
    // Read through this object, before the returning clock is told where to continue.
    const std::int64_t ultimo = LerNs();
    gAtual.store(FAnterior, std::memory_order_release);
    (FAnterior != nullptr ? *FAnterior : Sistema()).ContinuarDe(ultimo);
    FAnterior = nullptr;
}

} // namespace tn
