#pragma once
// Everything outside the main window it works with, given to it whole when
// it is made: the program passes Reais(), a test replaces parts. Empty
// dialogs are the real ones; the steps are the real ones unless replaced.

#include "tornivo/core/execucao/TnEtapasExecucao.h"
#include "tornivo/gui/TnDialogos.h"

#include <functional>
#include <memory>

namespace tn::tornivo {

struct TnDependencias {
    // Questions, messages and the other dialogs; tests answer them.
    std::shared_ptr<TnDialogos> dialogos;
    // The outside steps of the window's runs (dumps, 7-Zip, delivery,
    // hibernation, clock).
    TnEtapasExecucao etapas = TnEtapasExecucao::Padrao();
    // Registers the settings file type with the desktop when the window is
    // made; it may fail (missing rights), which is ignored. Empty: nothing
    // is registered.
    std::function<void()> registrarTipo;

    static TnDependencias Reais();
};

} // namespace tn::tornivo
