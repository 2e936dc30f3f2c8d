#pragma once
// Archive-like test data: bytes that do not compress and differ per seed, so
// a piece sent twice or out of order shows.

#include <QByteArray>

#include <gtest/gtest.h>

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

// Equal contents, reported by size and first difference instead of dumping
// megabytes of bytes.
inline ::testing::AssertionResult MesmoConteudo(const QByteArray& obtido,
                                                const QByteArray& esperado) {
    if (obtido == esperado) {
        return ::testing::AssertionSuccess();
    }
    qsizetype i = 0;
    while (i < obtido.size() && i < esperado.size() && obtido[i] == esperado[i]) {
        ++i;
    }
    return ::testing::AssertionFailure() << "got " << obtido.size() << " bytes, expected "
                                         << esperado.size() << ", first difference at " << i;
}

} // namespace tnt
