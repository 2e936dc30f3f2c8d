// Help on Linux: HTML pages in the help folder, shown by the desktop's browser
// through xdg-open (Qt's own opener lives in Qt Gui, which this library does
// not link).

#include "shared/platform/Ajuda.h"
#include "shared/processo/ProcessoDesacoplado.h"
#include "shared/programa/TnErro.h"

#include <QFileInfo>
#include <QUrl>

namespace tn {

void MostrarAjuda(const QString& topico) {
    QString pasta = ArquivoAjuda();
    if (!pasta.endsWith(QLatin1Char('/'))) {
        pasta += QLatin1Char('/');
    }
    // A missing page would only show the browser's own error page.
    const QString pagina = pasta + PaginaDoTopico(topico);
    if (!QFileInfo(pasta).isDir() || !QFileInfo(pagina).isFile()) {
        throw TnErro(QStringLiteral("Arquivo de ajuda não encontrado!"));
    }
    if (!IniciarDesacoplado(QStringLiteral("xdg-open"),
                            {QUrl::fromLocalFile(pagina).toString(QUrl::FullyEncoded)})) {
        throw TnErro(QStringLiteral("Não foi possível abrir o navegador para mostrar a ajuda."));
    }
}

} // namespace tn
