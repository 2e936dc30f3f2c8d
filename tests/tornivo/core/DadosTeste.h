#pragma once
// Archive-like test data: bytes that do not compress and differ per seed, so
// a piece sent twice or out of order shows.

#include <QByteArray>
#include <QString>

#include <ostream>

namespace tnt {

inline QByteArray DadosAleatorios(qint64 tamanho, quint32 semente = 2463534242u) {
    QByteArray dados(tamanho, Qt::Uninitialized);
    quint32 x = semente ? semente : 1u;
    for (qint64 i = 0; i < tamanho; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        dados[i] = static_cast<char>(x >> 24);
    }
    return dados;
}

} // namespace tnt

// Readable QString values in failure messages.
inline void PrintTo(const QString& texto, std::ostream* saida) {
    *saida << '"' << texto.toStdString() << '"';
}
