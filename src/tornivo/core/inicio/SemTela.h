#pragma once
// The unattended run when there is no display: the job is loaded from its
// settings file and run with a console host, without any window. The exit
// code tells cron (and whoever reads its mail) the outcome.

#include "tornivo/core/etapa/TnHostExecucao.h"
#include "tornivo/core/inicio/TnInicio.h"

namespace tn::tornivo {

enum TnCodigoSaida {
    SaidaSucesso = 0,  // all went well
    SaidaComErros = 1, // the run ended with error lines
    SaidaErro = 2,     // the run stopped on an error (or never started)
};

int ExecutarSemTela(const TnInicio& inicio, TnHostExecucao& host);

} // namespace tn::tornivo
