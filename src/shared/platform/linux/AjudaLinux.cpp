// Help on Linux: HTML pages in the help folder, shown by the desktop's browser
// through xdg-open (Qt's own opener lives in Qt Gui, which this library does
// not link).

#include "shared/platform/Ajuda.h"
#include "shared/processo/ProcessoDesacoplado.h"
#include "shared/programa/TnErro.h"

#include <QDir>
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
    // The opener fails at once when no browser is installed; the user is
    // then told where the page is, to open it by other means.
    if (!IniciarConferindo(QStringLiteral("xdg-open"),
                           {QUrl::fromLocalFile(pagina).toString(QUrl::FullyEncoded)}, 3000)) {
        throw TnErro(QStringLiteral("Não foi possível abrir o navegador para mostrar a ajuda.\n"
                                    "A ajuda está em: %1")
                         .arg(QDir::toNativeSeparators(pagina)));
    }
}

} // namespace tn
