#pragma once
// The window as the host of a run. The run calls from its own thread; every
// call is handed to the window's thread, and the run waits for it, so a
// question is answered before the run goes on and widgets are only ever
// touched where they live.

#include "shared/gui/TnNaJanela.h"
#include "tornivo/core/etapa/TnHostExecucao.h"

#include <QString>

namespace tn::tornivo {

class TnfrmBackup;

class TnHostJanela : public TnHostExecucao, private TnNaJanela {
public:
    explicit TnHostJanela(TnfrmBackup& janela);

    void Status(const QString& texto) override;
    void Progresso(qint64 posicao, qint64 maximo) override;
    void Etapa(int numero, int total, const QString& nome) override;
    void Mensagem(const QString& texto) override;
    bool Pergunta(const QString& texto, const QString& titulo) override;
    bool ContagemRegressiva(int segundos) override;
    void CampoAlterado(const QString& campo, const QString& valor) override;

    // Called on the window's thread before a run starts: nothing of the
    // last run's status or progress is taken as already shown.
    void InicioExecucao();

private:
    TnfrmBackup& FJanela;
    // What the window shows now, as last sent by the run (run's thread only).
    QString FUltimoStatus;
    int FUltimoProgresso = -2;
};

} // namespace tn::tornivo
