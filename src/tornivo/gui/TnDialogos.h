#pragma once
// The dialogs the window opens: the message boxes every window has
// (questions, messages, the error display; tn::TnCaixas) and Tornivo's own:
// the three-answer question, the folder chooser, the save-file dialog, the
// editor of the scheduled run and the countdown before hibernating. The
// window asks them through this one seam so that tests can answer in place
// of a person; the program uses the real Qt dialogs (TnDialogosQt).

#include "shared/gui/TnCaixas.h"
#include "shared/platform/TnAgendador.h"

#include <QString>

class QWidget;

namespace tn::tornivo {

enum class TnResposta { Sim, Nao, Cancelar };

class TnDialogos : public TnCaixas {
public:
    // A folder, or an empty text when the user cancelled.
    virtual QString EscolherPasta(QWidget* pai, const QString& titulo) = 0;
    // Where to save a settings file: preset to arquivo, asks before
    // overwriting; an empty text when the user cancelled.
    virtual QString EscolherArquivoGravar(QWidget* pai, const QString& arquivo) = 0;
    // A job file to open, starting in pasta; an empty text when cancelled.
    virtual QString EscolherArquivoAbrir(QWidget* pai, const QString& pasta) = 0;
    // Question with Yes, No and Cancel; closing it counts as Cancel.
    virtual TnResposta PerguntarSimNaoCancelar(QWidget* pai, const QString& titulo,
                                               const QString& texto) = 0;
    // The scheduled run's time and days (and comment) edited in place; false
    // when the user cancelled.
    virtual bool EditarAgendamento(QWidget* pai, TnTarefaAgendada& tarefa) = 0;
    // The countdown before hibernating; true when the machine may go to sleep
    // ("Sim", or nobody answered within segundos).
    virtual bool ConfirmarHibernacao(QWidget* pai, int segundos) = 0;
};

} // namespace tn::tornivo
