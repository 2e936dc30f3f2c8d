#pragma once
// The real dialogs behind TnDialogos: the shared message boxes (TnCaixasQt)
// and Qt's file dialogs, titled with the application's name.

#include "shared/gui/TnCaixasQt.h"
#include "tornivo/gui/TnDialogos.h"

namespace tn::tornivo {

class TnDialogosQt : public TnDialogos {
public:
    void Mensagem(QWidget* pai, const QString& titulo, const QString& texto) override;
    void Avisar(QWidget* pai, const QString& texto) override;
    void MostrarErro(QWidget* pai, const QString& texto) override;
    bool Confirmar(QWidget* pai, const QString& titulo, const QString& texto) override;

    QString EscolherPasta(QWidget* pai, const QString& titulo) override;
    QString EscolherArquivoGravar(QWidget* pai, const QString& arquivo) override;
    QString EscolherArquivoAbrir(QWidget* pai, const QString& pasta) override;
    TnResposta PerguntarSimNaoCancelar(QWidget* pai, const QString& titulo,
                                       const QString& texto) override;
    bool EditarAgendamento(QWidget* pai, TnTarefaAgendada& tarefa) override;
    bool ConfirmarHibernacao(QWidget* pai, int segundos) override;

private:
    TnCaixasQt FCaixas;
};

} // namespace tn::tornivo
