#pragma once
// What the 7-Zip packer tests share: a plan from paths, and the real 7zz to
// look into the archives it made.

#include "shared/processo/ExecutarCapturando.h"
#include "shared/processo/TnComando.h"
#include "tornivo/core/etapa/TBackupFile.h"

#include <QStringList>

namespace tnt {

inline tn::tornivo::TBackupFile Grupo(const QStringList& fontes, const QString& nome) {
    tn::tornivo::TBackupFile g;
    for (const QString& f : fontes) {
        g.BackupItems.append(tn::tornivo::TBackupItem::DoTexto(f));
    }
    g.FileBackup.append(nome);
    return g;
}

inline tn::TnCaptura Rodar7Zip(const QString& programa, const QStringList& argumentos) {
    tn::TnComando c;
    c.programa = programa;
    c.argumentos = argumentos;
    return tn::ExecutarCapturando(c);
}

// The files (not folders) stored in an archive, as 7-Zip names them.
inline QStringList ArquivosGuardados(const QString& programa, const QString& arquivo) {
    const tn::TnCaptura c = Rodar7Zip(
        programa, {QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-ba"), arquivo});
    QStringList nomes;
    QString caminho;
    for (const QString& linha : c.texto.split(QLatin1Char('\n'))) {
        const QString l = linha.trimmed();
        if (l.startsWith(QLatin1String("Path = "))) {
            caminho = l.mid(7);
        } else if (l.startsWith(QLatin1String("Attributes = "))) {
            // 7z marks folders with a leading "D" in its attributes.
            if (!l.mid(13).startsWith(QLatin1Char('D'))) {
                nomes.append(caminho);
            }
        }
    }
    nomes.sort();
    return nomes;
}

// The exit code of "7zz t", with the password on its argument vector when
// one is given (a test's own secret) and no input to answer a prompt.
inline int TestarArquivo(const QString& programa, const QString& arquivo, const QString& senha) {
    QStringList args{QStringLiteral("t"), arquivo};
    if (!senha.isNull()) {
        args.append(QStringLiteral("-p") + senha);
    }
    return Rodar7Zip(programa, args).codigo;
}

} // namespace tnt
