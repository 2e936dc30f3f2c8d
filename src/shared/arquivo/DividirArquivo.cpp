/*
 * Cuts a file into numbered pieces in a single pass over the source, with one buffer reused for
 * all of them. DividirArquivo takes each path from NomeParte, creates the piece exclusively,
 * enters it in the caller's list and then fills it, correcting the listed size once the piece is
 * closed. QuantidadePartes works out the number of pieces beforehand from a size alone.
 */
#include "shared/arquivo/DividirArquivo.h"

#include "shared/arquivo/ArquivoExclusivo.h"
#include "shared/programa/TnErro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace tn {

namespace {

// Large enough to keep the disk busy, small enough that a piece of any size
// never needs more memory than this.
constexpr qint64 TamanhoBloco = 1024 * 1024;

QString Motivo(const QFile& f) {
    return f.errorString();
}

} // namespace

// Rounds up: 10 bytes in parts of 4 give (10 + 3) / 4 = 3, and 8 bytes give 11 / 4 = 2. An empty
// file counts as 1, as DividirArquivo makes one empty piece of it. A part size of zero or less
// gives 1 here but throws there.
qint64 QuantidadePartes(qint64 tamanho, qint64 tamanhoParte) {
    if (tamanhoParte <= 0 || tamanho <= tamanhoParte) {
        return 1;
    }
    return (tamanho + tamanhoParte - 1) / tamanhoParte;
}

// Three is a minimum width: 7 gives ".007" and 1000 gives ".1000", so past 999 sorting by name no
// longer follows the number order.
QString NomeParte(const QString& base, int numero) {
    return base + QLatin1Char('.') + QStringLiteral("%1").arg(numero, 3, 10, QLatin1Char('0'));
}

int DividirArquivo(const QString& arquivo, const QString& pastaDestino, TListaAnexos* lista,
                   qint64 tamanhoParte) {
    if (tamanhoParte <= 0) {
        throw TnErro(QStringLiteral("Tamanho de parte inválido: %1").arg(tamanhoParte));
    }
    const QFileInfo info(arquivo);
    QString pasta = pastaDestino.isEmpty() ? info.absolutePath() : pastaDestino;
    // Leaves exactly one slash before the file name: "/out//" is cut to "/out". A lone "/"
    // survives the loop and is emptied below, giving "/x.zip" rather than "//x.zip".
    while (pasta.size() > 1 && pasta.endsWith(QLatin1Char('/'))) {
        pasta.chop(1);
    }
    const QString base =
        (pasta == QLatin1String("/") ? QString() : pasta) + QLatin1Char('/') + info.fileName();

    QFile origem(arquivo);
    if (!origem.open(QIODevice::ReadOnly)) {
        throw TnErro(QStringLiteral("Não foi possível abrir o arquivo %1: %2")
                         .arg(QDir::toNativeSeparators(arquivo), Motivo(origem)));
    }
    const qint64 total = origem.size();
    // tamanhoParte is at least 1 by now, so the buffer is never empty; a read of 0 bytes would
    // look like the end of the source.
    std::vector<char> bloco(static_cast<size_t>(std::min(TamanhoBloco, tamanhoParte)));

    int contador = 0;
    qint64 lidos = 0;
    for (;;) {
        ++contador;
        const QString nomeParte = NomeParte(base, contador);
        // The size expected from the first measurement: 10 bytes in parts of 4 give 4, 4 and 2.
        // The clamp keeps it from going negative when the source has grown past total.
        const qint64 tamanho = std::min(tamanhoParte, std::max<qint64>(total - lidos, 0));
        QString erro;
        const int descritor = CriarArquivoExclusivo(nomeParte, &erro);
        QFile parte;
        if (descritor < 0) {
            throw TnErro(erro);
        }
        // With AutoCloseHandle the descriptor belongs to parte, so a throw further down closes it
        // when parte is destroyed.
        if (!parte.open(descritor, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            // Made a moment ago by this call: closed and removed again.
            TnArquivoTemporario feito{descritor, nomeParte, nomeParte};
            DescartarTemporario(feito);
            throw TnErro(QStringLiteral("Não foi possível criar o arquivo %1: %2")
                             .arg(QDir::toNativeSeparators(nomeParte), Motivo(parte)));
        }
        // Entered before the first byte is written, so a failure during the copy still leaves the
        // caller knowing about this piece.
        if (lista) {
            lista->append(TnAnexo{nomeParte, tamanho, true});
        }
        // The list may already hold other attachments, so the position comes from its size and not
        // from contador.
        const qsizetype indiceLista = lista ? lista->size() - 1 : -1;
        qint64 copiados = 0;
        while (copiados < tamanhoParte) {
            const qint64 pedir =
                std::min<qint64>(tamanhoParte - copiados, static_cast<qint64>(bloco.size()));
            const qint64 n = origem.read(bloco.data(), pedir);
            if (n < 0) {
                throw TnErro(QStringLiteral("Não foi possível ler o arquivo %1: %2")
                                 .arg(QDir::toNativeSeparators(arquivo), Motivo(origem)));
            }
            if (n == 0) {
                break;
            }
            if (parte.write(bloco.data(), n) != n) {
                throw TnErro(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                                 .arg(QDir::toNativeSeparators(nomeParte), Motivo(parte)));
            }
            copiados += n;
        }
        // A full disk often shows only when the buffered tail is written.
        if (!parte.flush()) {
            throw TnErro(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                             .arg(QDir::toNativeSeparators(nomeParte), Motivo(parte)));
        }
        parte.close();
        if (indiceLista >= 0) {
            // A source that changed since its size was taken must not be
            // announced with a size its piece does not have.
            (*lista)[indiceLista].Tamanho = copiados;
        }
        lidos += copiados;
        // Checking atEnd after a full piece avoids an empty last one: 8 bytes in parts of 4 stop
        // after the second. A short piece means the source ran out, which also ends the loop for
        // an empty file.
        if (copiados < tamanhoParte || origem.atEnd()) {
            break;
        }
    }
    return contador;
}

} // namespace tn
