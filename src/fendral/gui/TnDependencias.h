#pragma once
// Everything outside the wizard it works with, given to it whole when it is
// made: the program passes Reais(), a test replaces parts. An empty runner,
// connection, box or file picker is taken from Reais().

#include "fendral/core/banco/TnConexoesBanco.h"
#include "fendral/core/ferramenta/TnExecutorFerramentas.h"
#include "shared/gui/TnCaixas.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace tn::fendral {

struct TnDependencias {
    std::shared_ptr<TnExecutorFerramentas> executor;
    std::shared_ptr<TnConexoesBanco> conexoes;
    std::shared_ptr<TnCaixas> caixas;
    // The open-file dialog: title, preset file name, filter; empty when cancelled.
    std::function<QString(QWidget*, const QString&, const QString&, const QString&)>
        escolherArquivo;
    // The tuning window, shown modally over the wizard.
    std::function<void(QWidget*)> abrirFirebirdConf;
    // The UDF copier.
    std::function<void()> copiarUDFs;

    static TnDependencias Reais();
};

} // namespace tn::fendral
