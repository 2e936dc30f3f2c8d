#pragma once
// How the delivery steps report to the run that calls them. They run off the
// window's thread: every callback is called on the delivery's own thread and
// the host forwards to its window as it sees fit. Every member may be empty.

#include <QString>

#include <atomic>
#include <functional>

namespace tn::tornivo {

struct TnEventosEntrega {
    // Text for the status line (never holds a password).
    std::function<void(const QString&)> Status;
    // Start of a transfer: the byte count expected (the progress maximum).
    std::function<void(qint64)> InicioProgresso;
    // Bytes moved so far in the current transfer.
    std::function<void(qint64)> Progresso;
    // Set by the cancel button: the current transfer is aborted and nothing
    // more is sent.
    const std::atomic<bool>* Cancelar = nullptr;
    // Phase flag of the run (EmFTP): true exactly while files are uploaded.
    std::atomic<bool>* EmAndamento = nullptr;

    bool Cancelado() const { return Cancelar && Cancelar->load(); }
    void MostrarStatus(const QString& texto) const {
        if (Status) {
            Status(texto);
        }
    }
};

} // namespace tn::tornivo
