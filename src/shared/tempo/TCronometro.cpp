/*
 * Measures a span with two readings of the shared clock and writes it as text. IniciarCronometro
 * has to come first, or the span counts from the initial zero. TempoDecorrido leaves Inicio alone,
 * so it can be called repeatedly and each result counts from the same start.
 */
#include "shared/tempo/TCronometro.h"

#include "shared/tempo/TnRelogio.h"

#include <cmath>

namespace tn {

void IniciarCronometro(TCronometro& cronometro) {
    cronometro.Inicio = TnRelogio::Ns();
}

QString TempoDecorrido(TCronometro& cronometro) {
    cronometro.Fim = TnRelogio::Ns();
    cronometro.Microssegundos =
        // Halves round to even, as the stored run summaries always did.
        std::llrint(static_cast<double>(cronometro.Fim - cronometro.Inicio) / 1000.0);
    return FormatarMicrossegundos(cronometro.Microssegundos);
}

QString FormatarMicrossegundos(std::int64_t microssegundos) {
    // The magnitude of INT64_MIN does not fit a signed value; unsigned holds it.
    const std::uint64_t a = microssegundos < 0 ? 0u - static_cast<std::uint64_t>(microssegundos)
                                               : static_cast<std::uint64_t>(microssegundos);
    const std::uint64_t k = a / 800000u;
    qsizetype mascarados = std::llround(std::sqrt(static_cast<double>(k)));
    if (mascarados >= 8) {
        mascarados = 8;
    }
    // Two digits are a minimum width: 100 hours are written in full.
    const std::uint64_t horas = a / 3600000000u;
    const std::uint64_t minutos = a % 3600000000u / 60000000u;
    const std::uint64_t segundos = a % 60000000u / 1000000u;
    const std::uint64_t milis = a % 1000000u / 1000u;
    const std::uint64_t micros = a % 1000u;
    QString texto = QStringLiteral("%1:%2:%3,%4.%5")
                        .arg(horas, 2, 10, QLatin1Char('0'))
                        .arg(minutos, 2, 10, QLatin1Char('0'))
                        .arg(segundos, 2, 10, QLatin1Char('0'))
                        .arg(milis, 3, 10, QLatin1Char('0'))
                        .arg(micros, 3, 10, QLatin1Char('0'));
    // The mask counts characters, separators included. 5 s gives k = 6, whose root 2.45 rounds to
    // 2: "00:00:05,000.0##". 90 s reaches the cap of 8, which also covers the comma and the point:
    // "00:01:30########".
    texto.replace(texto.size() - mascarados, mascarados, QString(mascarados, QLatin1Char('#')));
    if (microssegundos < 0) {
        texto.prepend(QLatin1Char('-'));
    }
    return texto;
}

} // namespace tn
