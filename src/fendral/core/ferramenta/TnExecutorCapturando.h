#pragma once
// The real runner: the tool runs hidden with its console captured.

#include "fendral/core/ferramenta/TnExecutorFerramentas.h"

namespace tn::fendral {

class TnExecutorCapturando : public TnExecutorFerramentas {
public:
    TnSaidaFerramenta Executar(const TnComando& comando) override;
};

} // namespace tn::fendral
