#include "fendral/core/conf/CalculoConf.h"

#include "shared/texto/Texto.h"

#include <QLocale>

#include <cmath>

namespace tn::fendral {

namespace {

constexpr qint64 MiB = 1048576;

// One ninth of the Firebird share goes to the page cache and eight ninths to
// the temp space: 75497472 is 9 MiB, 8388608 one MiB of it, 67108864 eight.
constexpr long double NoveMiB = 75497472.0L;

std::optional<double> DecimalDeTexto(const QString& texto) {
    const QString t = texto.trimmed();
    if (t.isEmpty()) {
        return std::nullopt;
    }
    // The system's separator first; a point still works on a comma locale
    // because group separators are refused ("1.5" never becomes 15).
    QLocale sistema = QLocale::system();
    sistema.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double v = sistema.toDouble(t, &ok);
    if (!ok) {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        v = c.toDouble(t, &ok);
    }
    if (!ok || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

// Round to nearest with halves to the even neighbour, in 64 bits.
std::optional<qint64> MaisProximo(long double x) {
    if (!std::isfinite(x) || x >= 9223372036854775807.0L || x <= -9223372036854775807.0L) {
        return std::nullopt;
    }
    return qint64(std::llrintl(x));
}

bool Multiplicar(qint64 a, qint64 b, qint64& r) {
    return !__builtin_mul_overflow(a, b, &r);
}
bool Somar(qint64 a, qint64 b, qint64& r) {
    return !__builtin_add_overflow(a, b, &r);
}

} // namespace

QString PrefixoTemp() {
    return QStringLiteral("Temp");
}
QString ChaveTempBlockSize() {
    return PrefixoTemp() + QLatin1String("BlockSize");
}
QString ChaveTempCacheLimit() {
    return PrefixoTemp() + QLatin1String("Cache") + QLatin1String("Limit");
}

std::optional<qint64> InteiroDeTexto(const QString& texto) {
    const QString t = texto.trimmed();
    if (t.isEmpty()) {
        return std::nullopt;
    }
    qsizetype i = 0;
    if (t[0] == QLatin1Char('+') || t[0] == QLatin1Char('-')) {
        i = 1;
    }
    if (i == t.size()) {
        return std::nullopt;
    }
    for (qsizetype j = i; j < t.size(); ++j) {
        if (t[j] < QLatin1Char('0') || t[j] > QLatin1Char('9')) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return v;
}

std::optional<TnValoresConf> CalcularValores(const TnEntradaCalculo& e) {
    const auto memoria = InteiroDeTexto(e.memoriaMB);
    const auto perc = DecimalDeTexto(e.percentual);
    if (!memoria || !perc || *memoria < 0 || *perc < 0) {
        return std::nullopt;
    }
    qint64 m = 0;
    if (!Multiplicar(*memoria, MiB, m)) {
        return std::nullopt;
    }
    const auto l = MaisProximo(static_cast<long double>(*perc) / 100.0L * m);
    // "Não sei" and no selection are not numbers and stop here.
    const auto s = InteiroDeTexto(e.tamanhoPagina);
    if (!l || !s || *s <= 0) {
        return std::nullopt;
    }
    // The products 8388608 × L and 67108864 × L are exact in extended
    // precision (powers of two), so computing them there gives the same
    // result as in integers without wrapping on machines past 128 GB.
    const auto cache = MaisProximo(8388608.0L * static_cast<long double>(*l) / NoveMiB);
    const auto limite = MaisProximo(67108864.0L * static_cast<long double>(*l) / NoveMiB);
    const auto u = InteiroDeTexto(e.usuarios);
    if (!cache || !limite || !u || *u < 0) {
        return std::nullopt;
    }
    TnValoresConf v;
    v.DefaultDbCachePages = *cache / *s;
    v.SortMemUpperLimit = *limite;
    v.SortMemBlockSize = MiB;
    if (e.classic) {
        // Every Classic process has its own cache and temp space.
        if (*u == 0) {
            return std::nullopt;
        }
        v.DefaultDbCachePages /= *u;
        v.SortMemUpperLimit /= *u;
    }
    if (!Multiplicar(MiB, *u / 10, v.LockMemSize) || !Somar(v.LockMemSize, MiB, v.LockMemSize)) {
        return std::nullopt;
    }
    quint64 mascara = 0;
    for (qsizetype i = 0; i < e.cpusMarcadas.size(); ++i) {
        if (e.cpusMarcadas[i]) {
            v.algumaCpu = true;
            // A mask has 64 bits; processors beyond them cannot be named in it.
            if (i < 64) {
                mascara |= quint64(1) << i;
            }
        }
    }
    v.CpuAffinityMask = qint64(mascara);
    qint64 total = 0;
    if (!Multiplicar(v.DefaultDbCachePages, *s, total) ||
        !Somar(total, v.SortMemUpperLimit, total) ||
        (e.classic && !Multiplicar(total, *u, total))) {
        return std::nullopt;
    }
    v.MemoriaMaxima = total;
    return v;
}

QStringList LinhasProposta(const TnValoresConf& v) {
    return {
        QStringLiteral("DefaultDbCachePages = %1").arg(v.DefaultDbCachePages),
        ChaveTempBlockSize() + QStringLiteral(" = %1").arg(v.SortMemBlockSize),
        ChaveTempCacheLimit() + QStringLiteral(" = %1").arg(v.SortMemUpperLimit),
        QStringLiteral("LockMemSize = %1").arg(v.LockMemSize),
        QStringLiteral("#Memoria Maxima: %1 %2 MB")
            .arg(v.MemoriaMaxima)
            .arg(v.MemoriaMaxima / 1024 / 1024),
    };
}

QString ListaCPUs(qint64 mascara) {
    QString texto;
    const quint64 bits = quint64(mascara);
    for (int i = 0; i < 64; ++i) {
        if (bits & (quint64(1) << i)) {
            AdicionarTexto(texto, QStringLiteral("CPU %1").arg(i + 1), QStringLiteral(", "));
        }
    }
    return texto;
}

} // namespace tn::fendral
