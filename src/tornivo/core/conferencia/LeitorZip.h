#pragma once
// Reads a ZIP archive made by our writer back from the disk: every entry of
// the set (the ".zip" and, for a split set, the ".z01", ".z02", ... beside
// it) is found through the central directory (Zip64 where it says so),
// decrypted with the archive's password when it is encrypted (traditional
// PKWARE cipher), inflated, and its CRC-32 and size compared with those the
// writer recorded. Nothing is written anywhere. The entries are inflated on
// every processor; with the writer's index of the archive (its pieces), a
// large entry too, piece by piece.

#include "zip/TnIndiceZip.h"

#include <QString>
#include <QStringList>

#include <atomic>

namespace tn::tornivo {

struct TnLeituraZip {
    QString Erro; // empty: every entry read back whole
    qint64 Entradas = 0;
    QStringList Segmentos; // the files read, in the order of the set
};

// cancelar, when given, is polled between pieces; a cancelled read says so
// in Erro. indice: what the writer reported of this very archive, or null.
TnLeituraZip LerZip(const QString& arquivo, const QString& senha,
                    const std::atomic<bool>* cancelar = nullptr,
                    const zip::TnIndiceZip* indice = nullptr);

} // namespace tn::tornivo
