#pragma once
// The program's one clock. Everything that needs the time asks it: the wall
// time (names of archives and copies, log lines, e-mail dates, notices) and
// a monotonic count for durations, caches and deadlines, which a change of
// the wall clock during a long backup does not move.
//
// One instance serves the whole process. A test puts its own in place for a
// scope (see tests/fixtures/TnRelogioDeTeste.h); when a replacement leaves,
// the clock that comes back continues from the last monotonic reading, so
// the process's monotonic count never goes back. Replacements nest and are
// removed in the reverse order of their installation, while no other thread
// reads the clock through them.

#include <QDateTime>

#include <cstdint>

namespace tn {

class TnRelogio {
public:
    // Local wall time.
    static QDateTime Agora();
    // Monotonic count in milliseconds and in nanoseconds; only differences
    // between two readings mean anything.
    static std::int64_t Ms();
    static std::int64_t Ns();

    TnRelogio(const TnRelogio&) = delete;
    TnRelogio& operator=(const TnRelogio&) = delete;
    virtual ~TnRelogio() = default;

protected:
    TnRelogio() = default;

    // Makes this clock the process's one until Restaurar.
    void Instalar();
    void Restaurar();

    virtual QDateTime LerAgora() const = 0;
    virtual std::int64_t LerNs() const = 0;
    // Called when this clock is put back after a replacement whose last
    // monotonic reading was ns: no later reading may be lower.
    virtual void ContinuarDe(std::int64_t ns) = 0;

private:
    TnRelogio* FAnterior = nullptr;
};

} // namespace tn
