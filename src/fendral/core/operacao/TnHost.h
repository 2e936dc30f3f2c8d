#pragma once
// How the repair engine talks to whoever hosts it (the wizard window, or a
// test). The engine runs off the window's thread: an implementation must be
// callable from any thread, and the box calls return only when the user has
// dismissed the box, so the steps keep their order.

#include <QString>

namespace tn::fendral {

enum class TnResposta { Nenhuma, Sim, Nao };

class TnHost {
public:
    virtual ~TnHost() = default;

    // MemoResultado: one more line (a text with CR LF becomes several lines).
    virtual void AdicionarLinha(const QString& linha) = 0;
    // MemoResultado: the whole text replaced.
    virtual void DefinirTexto(const QString& texto) = 0;

    // A plain message box titled with the application's title.
    virtual void Informar(const QString& texto) = 0;
    // A warning box (warning icon).
    virtual void Avisar(const QString& texto) = 0;
    // An error box (error icon); also the standard box for a raised TnErro.
    virtual void MostrarErro(const QString& texto) = 0;

    // A Yes/No question; true for Sim.
    virtual bool Perguntar(const QString& texto) = 0;

    // RadioGroupTemErro: the answer the validation proposes.
    virtual void DefinirResposta(TnResposta resposta) = 0;
};

} // namespace tn::fendral
