#pragma once
// Ends a run at once with nothing shown: no summary, no error list, no
// copies or deliveries after it. It is an Erro with an empty message so that
// a caller that only knows Erro still stops the run; callers that show
// errors catch this one first and stay silent.

#include "shared/programa/TnErro.h"

namespace tn {

class TnAbortoSilencioso : public Erro {
public:
    TnAbortoSilencioso() : Erro(QString()) {}
};

} // namespace tn
