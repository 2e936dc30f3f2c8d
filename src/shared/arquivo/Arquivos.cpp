/*
 * Walks folders and answers questions about single files, with name masks deciding which entries
 * get through. ListarArquivos and ListarEntradas share one recursive walk, Listar, and differ in
 * the two callbacks they hand it: one classifies each entry the masks let pass, the other runs
 * once per folder before its entries are read. Masks and names both go through
 * MaiusculasPorCaractere before they are compared. TamanhoArquivo and ArquivoSomenteLeitura stay
 * outside that walk and do their own lookups.
 */
#include "shared/arquivo/Arquivos.h"

#include "shared/platform/NomesIlegiveis.h"
#include "shared/texto/Mascara.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace tn {

namespace {

constexpr QChar kSeparador = QLatin1Char(';');

// Masks upper-cased once per search, so each entry costs only its matching.
class TnFiltroNomes {
public:
    TnFiltroNomes(const QString& incluir, const QString& excluir)
        : FIncluir(MaiusculasPorCaractere(incluir)), FExcluir(MaiusculasPorCaractere(excluir)) {}

    // An empty mask takes no part in the decision, so with both empty no name is ignored. A name
    // that matches both masks is ignored.
    bool Ignorado(const QString& nomeMaiusculo) const {
        return (!FIncluir.isEmpty() && !XLikeLista(nomeMaiusculo, FIncluir, kSeparador, true)) ||
               (!FExcluir.isEmpty() && XLikeLista(nomeMaiusculo, FExcluir, kSeparador, true));
    }

    // Failing the include mask is not enough to skip a folder: with incluir "*.txt" and no
    // excluir, a folder "docs" is still entered, since files under it may match.
    bool PastaIgnorada(const QString& nomeMaiusculo) const {
        if (FExcluir.isEmpty() || !Ignorado(nomeMaiusculo)) {
            return false;
        }
        return XLikeLista(QLatin1Char('/') + nomeMaiusculo + QLatin1Char('/'), FExcluir, kSeparador,
                          true) ||
               XLikeLista(QLatin1Char('\\') + nomeMaiusculo + QLatin1Char('\\'), FExcluir,
                          kSeparador, true);
    }

private:
    QString FIncluir;
    QString FExcluir;
};

// Walks pasta depth first and hands every entry the filter takes to achado,
// with its facts; links to folders are never entered.
template <typename Achado, typename Visita>
void Listar(const QString& pasta, const TnFiltroNomes& filtro, bool recursivo, Achado&& achado,
            Visita&& visita) {
    visita(pasta);
    // An empty pasta is opened as "." but stays empty in the paths handed out, which are then
    // relative. QDir::System is what brings in dangling links, pipes, sockets and devices.
    QDirIterator it(pasta.isEmpty() ? QStringLiteral(".") : pasta,
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString nome = it.fileName();
        // isDir looks through links, so the isSymLink test is what keeps the walk out of linked
        // folders. Such a link goes to the other branch and is filtered and reported by name,
        // while a real folder is never handed to achado.
        if (info.isDir() && !info.isSymLink()) {
            if (recursivo && !filtro.PastaIgnorada(MaiusculasPorCaractere(nome))) {
                Listar(pasta + nome + QLatin1Char('/'), filtro, recursivo, achado, visita);
            }
        } else if (!filtro.Ignorado(MaiusculasPorCaractere(nome))) {
            achado(pasta + nome, info);
        }
    }
}

// Gives the form Listar relies on when it joins paths by plain concatenation: "/bk" becomes
// "/bk/". Empty stays empty, since a slash would turn the current folder into the root.
QString ComBarra(const QString& pasta) {
    if (!pasta.isEmpty() && !pasta.endsWith(QLatin1Char('/'))) {
        return pasta + QLatin1Char('/');
    }
    return pasta;
}

std::int64_t Tamanho(const QFileInfo& info) {
    return info.isDir() ? 0 : static_cast<std::int64_t>(info.size());
}

} // namespace

void ListarArquivos(const QString& pasta, const QString& incluir, const QString& excluir,
                    bool recursivo, QStringList& lista) {
    const TnFiltroNomes filtro(incluir, excluir);
    Listar(
        ComBarra(pasta), filtro, recursivo,
        [&lista](const QString& caminho, const QFileInfo& info) {
            // isFile judges a link by its target, so a link to a regular file is listed too; a
            // dangling link or a link to a folder is not.
            if (info.isFile()) {
                lista.append(caminho);
            }
        },
        [](const QString&) {});
}

void ListarEntradas(const QString& pasta, const QString& incluir, const QString& excluir,
                    bool recursivo, QList<TnEntradaListada>& lista) {
    const TnFiltroNomes filtro(incluir, excluir);
    Listar(
        ComBarra(pasta), filtro, recursivo,
        [&lista](const QString& caminho, const QFileInfo& info) {
            // The link test has to come first: isFile and isDir look at the target, and a link to
            // a file would otherwise be listed as Arquivo. The exists test keeps a path that
            // reaches nothing from being called Especial.
            if (info.isSymLink()) {
                lista.append({caminho, TnTipoEntrada::Link});
            } else if (info.isFile()) {
                lista.append({caminho, TnTipoEntrada::Arquivo});
            } else if (info.exists() && !info.isDir()) {
                lista.append({caminho, TnTipoEntrada::Especial});
            }
        },
        [&](const QString& visitada) {
            // These come from a lookup of their own and enter the list ahead of the folder's other
            // entries. The masks see just the part after the last slash, as in the main walk.
            for (const QString& caminho : NomesIlegiveis(visitada)) {
                const QString nome = caminho.mid(caminho.lastIndexOf(QLatin1Char('/')) + 1);
                if (!filtro.Ignorado(MaiusculasPorCaractere(nome))) {
                    lista.append({caminho, TnTipoEntrada::NomeIlegivel});
                }
            }
        });
}

std::int64_t TamanhoArquivo(const QString& nome) {
    const qsizetype barra = nome.lastIndexOf(QLatin1Char('/'));
    const QString padrao = nome.mid(barra + 1);
    if (!padrao.contains(QLatin1Char('*')) && !padrao.contains(QLatin1Char('?'))) {
        const QFileInfo info(nome);
        return info.exists() ? Tamanho(info) : -1;
    }
    // Keeping the slash matters at the root: for "/x*" barra is 0 and left(1) gives "/", where
    // left(0) would give an empty path.
    const QString pasta = barra < 0 ? QStringLiteral(".") : nome.left(barra + 1);
    QDirIterator it(pasta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        if (CasarCuringa(it.fileName(), padrao, true)) {
            const QFileInfo info = it.fileInfo();
            // The first match in the folder's own, unsorted order decides. A matching entry that
            // leads nowhere, such as a dangling link, counts as 0 here, while the same link asked
            // for by its plain name gives -1.
            return info.exists() ? Tamanho(info) : 0;
        }
    }
    return -1;
}

bool ArquivoSomenteLeitura(const QString& nome) {
    const QFileInfo info(nome);
    return info.exists() && !info.permissions().testFlag(QFileDevice::WriteOwner);
}

} // namespace tn
