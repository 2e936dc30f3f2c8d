#pragma once
// The wizard's side of the engine's host: every call is carried out on the
// window's thread, and the engine's thread waits for it, so memo lines keep
// their order and a box is answered before the next step runs.

#include "fendral/core/operacao/TnHost.h"
#include "shared/gui/TnNaJanela.h"

namespace tn::fendral {

class TnFrmVisual1;

class TnHostJanela : public TnHost, private TnNaJanela {
public:
    explicit TnHostJanela(TnFrmVisual1& janela);

    void AdicionarLinha(const QString& linha) override;
    void DefinirTexto(const QString& texto) override;
    void Informar(const QString& texto) override;
    void Avisar(const QString& texto) override;
    void MostrarErro(const QString& texto) override;
    bool Perguntar(const QString& texto) override;
    void DefinirResposta(TnResposta resposta) override;

private:
    TnFrmVisual1& FJanela;
};

} // namespace tn::fendral
