#pragma once
// The base of a window's host: an engine calls the host from its own thread,
// and every call is carried out on the window's thread while the engine's
// thread waits for it. So widgets are only ever touched where they live, a
// question is answered before the engine goes on, and lines keep their
// order. The hosts themselves (each program's engine interface) derive from
// it.

#include "shared/programa/NaThread.h"

#include <QWidget>

#include <type_traits>
#include <utility>

namespace tn {

class TnNaJanela {
protected:
    explicit TnNaJanela(QWidget& janela) : FDonoThread(janela) {}
    ~TnNaJanela() = default;
    TnNaJanela(const TnNaJanela&) = delete;
    TnNaJanela& operator=(const TnNaJanela&) = delete;

    // Runs f on the window's thread (at once when that is the calling one)
    // and returns what f returns, once it is done.
    template <class F> std::invoke_result_t<F&> NaJanela(F&& f) const {
        using TnValor = std::invoke_result_t<F&>;
        if constexpr (std::is_void_v<TnValor>) {
            ExecutarNaThreadDe(FDonoThread, f);
        } else {
            TnValor valor{};
            ExecutarNaThreadDe(FDonoThread, [&] { valor = f(); });
            return valor;
        }
    }

private:
    QWidget& FDonoThread;
};

} // namespace tn
