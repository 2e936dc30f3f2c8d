/*
 * Classifies a source line with one stat call and returns what it is, or an error text, in a
 * TnFonteConferida. EntradasEspeciais builds on that result, so ConferirFonte must run first on
 * the same item. Nothing is reported here: texts and paths go back to the caller, and no state is
 * kept between calls.
 */
#include "tornivo/core/pacote/FontesPacote.h"

#include "shared/arquivo/Arquivos.h"
#include "shared/programa/ErroSistema.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>

namespace tn::tornivo {

namespace {

bool TemCuringa(const QString& nome) {
    return nome.contains(QLatin1Char('*')) || nome.contains(QLatin1Char('?'));
}

} // namespace

TnFonteConferida ConferirFonte(const TBackupItem& item) {
    TnFonteConferida r;
    QString caminho = item.FileName;
    // The size test spares "/", which would be left empty by the chop; "/home/" becomes "/home"
    // and comBarra remembers the slash.
    const bool comBarra = caminho.size() > 1 && caminho.endsWith(QLatin1Char('/'));
    if (comBarra) {
        caminho.chop(1);
    }
    r.Caminho = caminho;
    if (!comBarra && TemCuringa(caminho.mid(caminho.lastIndexOf(QLatin1Char('/')) + 1))) {
        r.Mascara = true;
        return r;
    }
    const QByteArray nativo = QFile::encodeName(caminho);
    struct stat st {};
    if (::stat(nativo.constData(), &st) != 0) {
        // Saved at once, since later calls may overwrite errno.
        const int codigo = errno;
        if (codigo == ENOENT || codigo == ENOTDIR) {
            r.Erro = comBarra ? QStringLiteral("A pasta %1 não existe.").arg(caminho)
                              : QStringLiteral("Arquivo não encontrado: %1").arg(caminho);
        } else {
            r.Erro = QStringLiteral("Não foi possível acessar %1: %2")
                         .arg(caminho, TextoErroWindows(codigo));
        }
        return r;
    }
    if (S_ISDIR(st.st_mode)) {
        r.Pasta = true;
    } else if (S_ISREG(st.st_mode) && !comBarra) {
        r.Arquivo = true;
    } else if (comBarra) {
        r.Erro = QStringLiteral("%1 não é uma pasta.").arg(caminho);
        return r;
    } else {
        r.Erro = QStringLiteral("%1 não é um arquivo comum (dispositivo, FIFO ou soquete) e não "
                                "foi guardado.")
                     .arg(caminho);
        return r;
    }
    // canonicalFilePath gives an empty text if the path vanished after the stat; the path as named
    // then stands in, so Real is filled for every checked file or folder.
    r.Real = QFileInfo(caminho).canonicalFilePath();
    if (r.Real.isEmpty()) {
        r.Real = caminho;
    }
    return r;
}

QString TextoEntradaEspecial(const QString& caminho) {
    return caminho + QStringLiteral(" não é um arquivo comum (dispositivo, FIFO ou soquete): seu "
                                    "conteúdo não foi guardado.");
}

QStringList EntradasEspeciais(const TBackupItem& item, const TnFonteConferida& fonte,
                              const QStringList& exclusoes) {
    if (!fonte.Erro.isEmpty() || !(fonte.Pasta || fonte.Mascara)) {
        return {};
    }
    const QString dir = fonte.Pasta ? fonte.Caminho : item.Dir;
    const QString mascara =
        fonte.Pasta ? QString()
                    : fonte.Caminho.mid(fonte.Caminho.lastIndexOf(QLatin1Char('/')) + 1);
    QList<TnEntradaListada> achados;
    ListarEntradas(dir, mascara, exclusoes.join(QLatin1Char(';')), true, achados);
    QStringList r;
    for (const TnEntradaListada& e : std::as_const(achados)) {
        if (e.Tipo == TnTipoEntrada::Especial) {
            r << e.Caminho;
        }
    }
    return r;
}

} // namespace tn::tornivo
