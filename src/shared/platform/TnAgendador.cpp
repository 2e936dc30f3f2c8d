/*
 * Chooses between a replacement scheduler, held in an atomic pointer, and the system's, and words
 * a day mask for display.
 */
#include "shared/platform/TnAgendador.h"

#include <atomic>

namespace tn {

namespace {
std::atomic<TnAgendador*> gAgendador{nullptr};
} // namespace

TnAgendador& Agendador() {
    TnAgendador* a = gAgendador.load();
    return a != nullptr ? *a : AgendadorSistema();
}

void DefinirAgendador(TnAgendador* agendador) {
    gAgendador.store(agendador);
}

QString TextoDias(TnDiasSemana dias) {
    // The mask drops bit 7, so 0xFF also counts as every day.
    if ((dias & TodosOsDias) == TodosOsDias) {
        return QStringLiteral("todos os dias");
    }
    static const char* const nomes[] = {"Dom", "Seg", "Ter", "Qua", "Qui", "Sex", "Sáb"};
    QStringList partes;
    for (int d = 0; d < 7; ++d) {
        // Bit d selects nomes[d]: 0x41 gives "Dom, Sáb", and 0 gives an empty text.
        if ((dias & (1u << d)) != 0) {
            partes.append(QString::fromUtf8(nomes[d]));
        }
    }
    return partes.join(QStringLiteral(", "));
}

} // namespace tn
