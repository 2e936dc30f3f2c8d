#pragma once
// The seam through which the engine runs gbak and gfix. The real runner
// captures the console text of a hidden process; tests use it with the real
// tools, or replace it where Firebird cannot be made to fail on purpose.

#include "shared/processo/TnComando.h"

#include <QString>

namespace tn::fendral {

struct TnSaidaFerramenta {
    int codigo = 0;
    QString texto; // console text, as the console would show it
};

class TnExecutorFerramentas {
public:
    virtual ~TnExecutorFerramentas() = default;
    virtual TnSaidaFerramenta Executar(const TnComando& comando) = 0;
};

} // namespace tn::fendral
