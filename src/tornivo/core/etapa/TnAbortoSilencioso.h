#pragma once
// Ends a run at once with nothing shown: no summary, no error list, no
// copies or deliveries after it. It is a TnErro with an empty message so that
// a caller that only knows TnErro still stops the run; callers that show
// errors catch this one first and stay silent.

#include "shared/programa/TnErro.h"

namespace tn::tornivo {

class TnAbortoSilencioso : public TnErro {
public:
    TnAbortoSilencioso() : TnErro(QString()) {}
};

} // namespace tn::tornivo
