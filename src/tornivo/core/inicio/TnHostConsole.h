#pragma once
// The host of a run with nobody at the screen (started by cron, no display):
// every message goes to standard error, every question gets the answer that
// lets the run end (No), and the hibernation countdown runs its seconds on
// standard error and then lets the machine sleep, as it would on screen when
// nobody answers.

#include "tornivo/core/etapa/TnHostExecucao.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace tn::tornivo {

class TnHostConsole : public TnHostExecucao {
public:
    using Escritor = std::function<void(const QString& linha)>;
    using Espera = std::function<void(int milissegundos)>;

    // Without arguments: standard error and the real clock. Tests pass their
    // own so that a countdown takes no time.
    explicit TnHostConsole(Escritor escrever = {}, Espera esperar = {});

    void Status(const QString& texto) override;
    void StatusItem(const QString& texto) override;
    void Nota(const QString& texto) override;
    void Progresso(qint64 posicao, qint64 maximo) override;
    void Mensagem(const QString& texto) override;
    bool Pergunta(const QString& texto, const QString& titulo) override;
    bool ContagemRegressiva(int segundos) override;
    void CampoAlterado(const QString& campo, const QString& valor) override;

private:
    Escritor FEscrever;
    Espera FEsperar;
    QString FUltimoStatus;
    QString FUltimaMensagem;
    std::optional<std::int64_t> FUltimoItemMs;
};

} // namespace tn::tornivo
