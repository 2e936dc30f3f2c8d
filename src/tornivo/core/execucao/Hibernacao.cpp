/*
 * Hibernates when the job asks for it and the countdown agrees; without the option no countdown
 * starts.
 */
#include "tornivo/core/execucao/Hibernacao.h"

#include "shared/platform/Energia.h"

namespace tn::tornivo {

void HibernarAoFinalizar(const TnTrabalho& trabalho, TnHostExecucao& host) {
    if (trabalho.CheckBoxHibernar && host.ContagemRegressiva(SegundosHibernar)) {
        Hibernar(false);
    }
}

} // namespace tn::tornivo
