/*
 * Hands each engine call to the window's thread through NaJanela and returns once it has run
 * there. The lambdas capture by reference, which holds only because the calling thread waits.
 */
#include "fendral/gui/TnHostJanela.h"

#include "fendral/gui/TnFrmVisual1.h"

namespace tn::fendral {

TnHostJanela::TnHostJanela(TnFrmVisual1& janela) : TnNaJanela(janela), FJanela(janela) {}

void TnHostJanela::AdicionarLinha(const QString& linha) {
    NaJanela([&] { FJanela.AdicionarAoMemo(linha); });
}

void TnHostJanela::DefinirTexto(const QString& texto) {
    NaJanela([&] { FJanela.DefinirTextoMemo(texto); });
}

void TnHostJanela::Informar(const QString& texto) {
    NaJanela([&] { FJanela.Caixas().Mensagem(&FJanela, QString(), texto); });
}

void TnHostJanela::Avisar(const QString& texto) {
    NaJanela([&] { FJanela.Caixas().Avisar(&FJanela, texto); });
}

void TnHostJanela::MostrarErro(const QString& texto) {
    NaJanela([&] { FJanela.Caixas().MostrarErro(&FJanela, texto); });
}

bool TnHostJanela::Perguntar(const QString& texto) {
    // Written on the window's thread and read here after NaJanela returns; it starts as false, the
    // same as a refusal.
    bool sim = false;
    NaJanela([&] { sim = FJanela.Caixas().Confirmar(&FJanela, QString(), texto); });
    return sim;
}

void TnHostJanela::DefinirResposta(TnResposta resposta) {
    NaJanela([&] { FJanela.DefinirResposta(resposta); });
}

} // namespace tn::fendral
