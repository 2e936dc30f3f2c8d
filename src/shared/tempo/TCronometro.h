#pragma once
// The run's stopwatch and the elapsed-time text of the run summary. The clock
// is monotonic, so a clock change during a long backup does not distort it.

#include <QString>

#include <cstdint>

namespace tn {

// Owned by the caller. Inicio and Fim are monotonic clock readings in
// nanoseconds; Microssegundos is the elapsed time of the last reading.
struct TCronometro {
    std::int64_t Inicio = 0;
    std::int64_t Fim = 0;
    std::int64_t Microssegundos = 0;
};

void IniciarCronometro(TCronometro& cronometro);

// Reads the clock into Fim, sets Microssegundos and gives its text.
QString TempoDecorrido(TCronometro& cronometro);

// "hh:mm:ss,mmm.uuu", with the trailing digits that lie below the precision
// worth showing for that length masked by "#" (sqrt of micro/800000 digits,
// at most 8), "-" in front for negative values.
QString FormatarMicrossegundos(std::int64_t microssegundos);

} // namespace tn
