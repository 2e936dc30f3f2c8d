/*
 * Supplies the program's own dependencies: Qt dialogs and a registration of "tnv" files that runs
 * only when called. The run steps keep the struct's default.
 */
#include "tornivo/gui/TnDependencias.h"

#include "shared/platform/AssociacaoArquivo.h"
#include "tornivo/gui/TnDialogosQt.h"

#include <QCoreApplication>

namespace tn::tornivo {

TnDependencias TnDependencias::Reais() {
    TnDependencias d;
    d.dialogos = std::make_shared<TnDialogosQt>();
    d.registrarTipo = [] {
        RegistrarExtensao(QStringLiteral("Tornivo"), QCoreApplication::applicationFilePath(),
                          QStringLiteral("tnv"));
    };
    return d;
}

} // namespace tn::tornivo
