/*
 * Assembles the working set of services the wizard runs with: tool runner, database connections,
 * message boxes, file dialog and two actions held as functions.
 */
#include "fendral/gui/TnDependencias.h"

#include "fendral/core/ferramenta/TnExecutorCapturando.h"
#include "fendral/core/operacao/Padroes.h"
#include "fendral/core/udf/TnCopiarUDFs.h"
#include "fendral/gui/TnfrmFirebirdConf.h"
#include "shared/gui/TnCaixasQt.h"

#include <QFileDialog>

namespace tn::fendral {

namespace {
QString EscolherComDialogo(QWidget* pai, const QString& titulo, const QString& inicial,
                           const QString& filtro) {
    // Gives an empty string when the user cancels.
    return QFileDialog::getOpenFileName(pai, titulo, inicial, filtro);
}
} // namespace

TnDependencias TnDependencias::Reais() {
    TnDependencias d;
    d.executor = std::make_shared<TnExecutorCapturando>();
    d.conexoes = std::make_shared<TnConexoesFirebird>();
    // The wizard's messages have always come without an icon.
    d.caixas = std::make_shared<TnCaixasQt>(QMessageBox::NoIcon);
    d.escolherArquivo = EscolherComDialogo;
    d.abrirFirebirdConf = [](QWidget* pai) {
        // SenhaPadrao() is read at each opening, not when Reais() runs; exec() blocks until the
        // window closes, so the local object lives long enough.
        TnfrmFirebirdConf janela(SenhaPadrao(), pai);
        janela.exec();
    };
    d.copiarUDFs = [] {
        // A new copier for each call, so no file list carries over from an earlier run.
        TnCopiarUDFs copiador;
        copiador.Executar();
    };
    return d;
}

} // namespace tn::fendral
