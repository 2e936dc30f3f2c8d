#pragma once
// What the 7-Zip packer tests share: a plan from paths, and the real 7zz to
// look into the archives it made (tests/fixtures/Leitores7Zip.h).

#include "fixtures/Leitores7Zip.h"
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

} // namespace tnt
