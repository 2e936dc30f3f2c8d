/*
 * Keeps the recent job files as a plain UTF-8 text, one absolute path per line. Reading filters
 * that text down to usable entries; remembering a file reads it back raw, moves the path to the
 * top and replaces the whole file through a temporary one. An unreadable list counts as an empty
 * one.
 */
#include "tornivo/core/trabalho/TnRecentes.h"

#include "shared/arquivo/ArquivoExclusivo.h"
#include "tornivo/core/trabalho/LogTrabalho.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace tn::tornivo {

namespace {

QString ArquivoLista() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("tornivo/recentes"));
}

QStringList Lidos() {
    QFile f(ArquivoLista());
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList lista;
    for (const QByteArray& linha : f.readAll().split('\n')) {
        // The newline written after the last path makes split end in an empty piece, which is
        // dropped here.
        if (!linha.isEmpty()) {
            lista.append(QString::fromUtf8(linha));
        }
    }
    return lista;
}

} // namespace

QStringList ArquivosRecentes() {
    QStringList existentes;
    for (const QString& a : Lidos()) {
        if (QFileInfo(a).isFile() && !existentes.contains(a)) {
            existentes.append(a);
        }
    }
    // Cut after the filter, so vanished files and duplicates do not use up places in the result.
    return existentes.mid(0, MaximoRecentes);
}

void LembrarRecente(const QString& arquivo) {
    // Relative and absolute spellings of a path must compare equal for removeAll to find the older
    // entry.
    const QString absoluto = QFileInfo(arquivo).absoluteFilePath();
    QStringList lista = Lidos();
    lista.removeAll(absoluto);
    lista.prepend(absoluto);
    QByteArray dados;
    for (const QString& a : lista.mid(0, MaximoRecentes)) {
        dados += a.toUtf8() + '\n';
    }
    const QString final = ArquivoLista();
    QString erro;
    if (!CriarPastaPrivada(QFileInfo(final).path(), &erro)) {
        qCWarning(LogTrabalho).noquote() << "lista de recentes não gravada:" << erro;
        return;
    }
    TnArquivoTemporario t = CriarTemporario(final, &erro);
    if (!t.Aberto()) {
        qCWarning(LogTrabalho).noquote() << "lista de recentes não gravada:" << erro;
        return;
    }
    // A short write counts as failure too, so a truncated list never replaces the stored one.
    if (::write(t.Descritor, dados.constData(), static_cast<size_t>(dados.size())) !=
        dados.size()) {
        DescartarTemporario(t);
        return;
    }
    if (!ColocarNoLugar(t, &erro)) {
        qCWarning(LogTrabalho).noquote() << "lista de recentes não gravada:" << erro;
    }
}

} // namespace tn::tornivo
