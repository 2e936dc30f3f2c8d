/*
 * Resolves a program name to an executable file by trying folders in a fixed order and stopping at
 * the first hit. EmPasta checks one folder and gives the empty text for a miss, which is the
 * signal to go on to the next.
 */
#include "shared/processo/LocalizarPrograma.h"

#include "shared/firebird/InstalacaoFirebird.h"
#include "shared/programa/Programa.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace tn {

namespace {
bool Executavel(const QString& caminho) {
    const QFileInfo fi(caminho);
    // Folders usually carry the execute bit too, so the access check alone would accept them.
    return fi.isFile() && ::access(QFile::encodeName(caminho).constData(), X_OK) == 0;
}

QString EmPasta(const QString& pasta, const QString& nome) {
    // Without this an unknown folder would become a search of the root: an empty pasta and "gbak"
    // would join to "/gbak".
    if (pasta.isEmpty()) {
        return {};
    }
    const QString c =
        pasta.endsWith(QLatin1Char('/')) ? pasta + nome : pasta + QLatin1Char('/') + nome;
    return Executavel(c) ? c : QString();
}
} // namespace

QString LocalizarNoPath(const QString& nome) {
    if (nome.isEmpty()) {
        return {};
    }
    const QStringList pastas = qEnvironmentVariable("PATH").split(QLatin1Char(':'));
    for (const QString& p : pastas) {
        // An empty PATH entry means the current folder, as the shell reads it.
        const QString c = EmPasta(p.isEmpty() ? QStringLiteral(".") : p, nome);
        if (!c.isEmpty()) {
            return c;
        }
    }
    return {};
}

QString LocalizarPrograma(const QString& nome) {
    if (nome.isEmpty()) {
        return {};
    }
    if (nome.contains(QLatin1Char('/'))) {
        return Executavel(nome) ? nome : QString();
    }
    QString c = EmPasta(PastaPrograma(), nome);
    if (c.isEmpty()) {
        c = EmPasta(DiretorioBinFirebird(), nome);
    }
    if (c.isEmpty()) {
        c = LocalizarNoPath(nome);
    }
    return c;
}

} // namespace tn
