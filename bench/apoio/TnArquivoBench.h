#pragma once
// What the upload benchmarks share: where the big archive goes, the archive
// itself (bytes that do not compress), and the speed of one transfer.

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QString>

#include <algorithm>
#include <vector>

namespace tnb {

// TN_BENCH_DIR when set, else /dev/shm when it has room, so that the disk
// does not set the pace.
inline QString PastaBase(qint64 bytes) {
    const QString pedida = qEnvironmentVariable("TN_BENCH_DIR");
    if (!pedida.isEmpty()) {
        return pedida;
    }
    const QStorageInfo shm(QStringLiteral("/dev/shm"));
    if (shm.isValid() && shm.bytesAvailable() > 3 * bytes) {
        return QStringLiteral("/dev/shm");
    }
    return QDir::tempPath();
}

inline bool GerarArquivo(const QString& caminho, qint64 bytes) {
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly)) {
        return false;
    }
    std::vector<quint64> bloco(1 << 17);
    quint64 x = 88172645463325252ull;
    for (qint64 escrito = 0; escrito < bytes;) {
        for (quint64& v : bloco) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            v = x;
        }
        const qint64 n = std::min<qint64>(bytes - escrito, qint64(bloco.size() * sizeof(quint64)));
        if (f.write(reinterpret_cast<const char*>(bloco.data()), n) != n) {
            return false;
        }
        escrito += n;
    }
    return true;
}

inline double Mibs(qint64 bytes, qint64 ns) {
    return double(bytes) / (1024.0 * 1024.0) / (double(ns) / 1e9);
}

inline double Mediana(std::vector<double> valores) {
    std::sort(valores.begin(), valores.end());
    return valores[valores.size() / 2];
}

} // namespace tnb
