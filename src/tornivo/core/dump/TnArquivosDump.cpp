/*
 * Derives file names from a database's connection text or path by text work alone, without looking
 * at the disk. Distinct inputs can therefore give one name, and the caller raises numero until the
 * name is free.
 */
#include "tornivo/core/dump/TnArquivosDump.h"

namespace tn::tornivo {

namespace {

// The extension with its dot, as a file name's: from the last dot, unless a
// separator of a path or a connection text comes after it.
QString Extensao(const QString& texto) {
    for (qsizetype i = texto.size() - 1; i >= 0; --i) {
        const QChar c = texto[i];
        if (c == QLatin1Char('.')) {
            return texto.mid(i);
        }
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')) {
            break;
        }
    }
    return {};
}

} // namespace

TnArquivosDump ArquivosDump(const QString& especificacao, const QString& dirDestino, int numero) {
    QString nome = especificacao;
    nome.replace(QLatin1Char('\\'), QLatin1Char('_'))
        .replace(QLatin1Char('/'), QLatin1Char('_'))
        .replace(QLatin1Char(':'), QLatin1Char('_'));
    // The four counts the dot: "srv:C:\loja.fdb" becomes "srv_C__loja", while a longer extension
    // stays in the name. With numero 2 the dump is "srv_C__loja_2.FBK".
    if (Extensao(nome).size() == 4) {
        nome.chop(4);
    }
    if (numero > 1) {
        nome += QLatin1Char('_') + QString::number(numero);
    }
    const QString tipo =
        Extensao(especificacao).compare(QLatin1String(".GDB"), Qt::CaseInsensitive) == 0
            ? QStringLiteral(".GBK")
            : QStringLiteral(".FBK");
    TnArquivosDump a;
    a.Dump = dirDestino + QStringLiteral("Firebird/") + nome + tipo;
    a.Log = a.Dump + QStringLiteral(".log");
    return a;
}

QString CaminhoBaseVelha(const QString& base) {
    // "loja.FDB" gives "lojavelho.fdb"; text after the match is kept. A result equal to base means
    // there is no separate name to move to.
    const qsizetype i = base.indexOf(QLatin1String(".fdb"), 0, Qt::CaseInsensitive);
    if (i < 0) {
        return base;
    }
    return base.left(i) + QStringLiteral("velho.fdb") + base.mid(i + 4);
}

QString CaminhoLogRestore(const QString& base) {
    return base + QStringLiteral(".log");
}

} // namespace tn::tornivo
