#pragma once
// The user's cancel of a run: one flag, set from any thread (the window's
// cancel button), read by every long operation of the run's steps. gbak, the
// job's command lines and 7-Zip are outside programs whose runners take the
// flag itself (Sinal) and end the program within a few tens of milliseconds;
// the ZIP writer, the FTP upload and the mailing ask Cancelado between their
// blocks. Once set it stays set until the next run clears it, so that every
// step after the one under way sees it too.

#include <atomic>

namespace tn::tornivo {

class TnCancelamento {
public:
    TnCancelamento() = default;
    TnCancelamento(const TnCancelamento&) = delete;
    TnCancelamento& operator=(const TnCancelamento&) = delete;

    void Cancelar() { FPedido.store(true); }
    bool Cancelado() const { return FPedido.load(); }
    // A new run starts uncancelled.
    void Limpar() { FPedido.store(false); }
    // The flag as the runners of outside programs take it.
    const std::atomic<bool>* Sinal() const { return &FPedido; }

private:
    std::atomic<bool> FPedido{false};
};

} // namespace tn::tornivo
