#pragma once
// The tuning arithmetic of firebird.conf: from the machine's memory, the share
// given to Firebird, the page size, the user count and the server kind, the
// cache, temp-space and lock-table values proposed for the file. Pure: the
// window feeds it the texts of its fields and shows what comes back.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tn::fendral {

// The temp-space keys are built from one prefix (older servers used another).
QString PrefixoTemp();
QString ChaveTempBlockSize();  // "TempBlockSize"
QString ChaveTempCacheLimit(); // "TempCacheLimit"

// The fields the computation reads, as the user typed them.
struct TnEntradaCalculo {
    QString memoriaMB;     // total memory in MB (integer)
    QString percentual;    // share for Firebird (decimal, system separator)
    QString tamanhoPagina; // page size text; empty when nothing is selected
    QString usuarios;      // number of users (integer)
    bool classic = false;
    QList<bool> cpusMarcadas; // one entry per processor of the list
};

struct TnValoresConf {
    qint64 DefaultDbCachePages = 0;
    qint64 SortMemBlockSize = 0;  // TempBlockSize
    qint64 SortMemUpperLimit = 0; // TempCacheLimit
    qint64 LockMemSize = 0;
    qint64 CpuAffinityMask = 0; // bit i for the i-th ticked processor
    qint64 MemoriaMaxima = 0;   // bytes the proposal lets Firebird take
    bool algumaCpu = false;     // the proposal is shown only with one ticked
};

// The values, or nothing when a field is empty, not a number, negative, a
// division by zero or an overflow stops the computation (no message: the
// user is still typing).
std::optional<TnValoresConf> CalcularValores(const TnEntradaCalculo& entrada);

// The proposal as firebird.conf lines (the last one a comment with the total).
QStringList LinhasProposta(const TnValoresConf& valores);

// "CPU 1, CPU 3" for the set bits of a mask, lowest first; empty for 0.
QString ListaCPUs(qint64 mascara);

// An integer as the user or the file writes it: blanks around, optional sign,
// decimal digits. Nothing for anything else.
std::optional<qint64> InteiroDeTexto(const QString& texto);

} // namespace tn::fendral
