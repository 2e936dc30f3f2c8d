/*
 * Keeps the help location under a mutex and turns topic names into page names by text alone,
 * without looking at the disk.
 */
#include "shared/platform/Ajuda.h"

#include "shared/programa/Programa.h"

#include <mutex>

namespace tn {

namespace {
std::mutex gTrava;
QString gArquivo;
} // namespace

void DefinirArquivoAjuda(const QString& caminho) {
    std::lock_guard<std::mutex> l(gTrava);
    gArquivo = caminho;
}

QString ArquivoAjuda() {
    {
        std::lock_guard<std::mutex> l(gTrava);
        if (!gArquivo.isEmpty()) {
            return gArquivo;
        }
    }
    // Reached with the lock already released; an empty path thus means the default folder.
    return PastaPrograma() + QStringLiteral("ajuda/");
}

QString PaginaDoTopico(const QString& topico) {
    QString pagina = topico;
    const qsizetype ponto = topico.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder: "v1.2/index" has no extension and becomes
    // "v1_2/index.html".
    if (ponto >= 0 && ponto > topico.lastIndexOf(QLatin1Char('/'))) {
        pagina.remove(topico.mid(ponto));
    }
    pagina.replace(QLatin1Char('.'), QLatin1Char('_'));
    return pagina + QStringLiteral(".html");
}

} // namespace tn
