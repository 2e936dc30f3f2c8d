#pragma once
// What the window tests share: a stand-in for the dialogs that answers like
// a person would and records what was asked, and a window started on a
// settings file. (Their QApplication is made in AmbienteQt.cpp; QuandoAbrir
// comes from shared/gui/AplicacaoTeste.h.)

#include "shared/gui/AplicacaoTeste.h"
#include "tornivo/gui/TnDependencias.h"
#include "tornivo/gui/TnDialogos.h"
#include "tornivo/gui/TnfrmBackup.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

namespace tnt {

// Answers questions from a queue (No when it runs dry) and records every
// dialog as "kind: text".
class DialogosRoteiro : public tn::tornivo::TnDialogos {
public:
    std::deque<bool> Respostas;
    QString Pasta;   // what the folder chooser returns
    QString Arquivo; // what the save dialog returns
    QStringList Vistos;

    bool Confirmar(QWidget*, const QString& titulo, const QString& texto) override;
    void Mensagem(QWidget*, const QString& titulo, const QString& texto) override;
    void Avisar(QWidget*, const QString& texto) override;
    void MostrarErro(QWidget*, const QString& texto) override;
    QString EscolherPasta(QWidget*, const QString& titulo) override;
    QString EscolherArquivoGravar(QWidget*, const QString& arquivo) override;
    QString Abrir; // what the open dialog returns
    QString EscolherArquivoAbrir(QWidget*, const QString& pasta) override;

    // Yes/No/Cancel questions take their answers from here (Cancel when it
    // runs dry).
    std::deque<tn::tornivo::TnResposta> Respostas3;
    tn::tornivo::TnResposta PerguntarSimNaoCancelar(QWidget*, const QString& titulo,
                                                    const QString& texto) override;
    // Edits the scheduled run in place of the user; none: cancelled.
    std::function<bool(tn::TnTarefaAgendada&)> Agendamento;
    bool EditarAgendamento(QWidget*, tn::TnTarefaAgendada& tarefa) override;
    // The answer to the countdown before hibernating.
    bool Hibernar = false;
    bool ConfirmarHibernacao(QWidget*, int segundos) override;

    QStringList Erros() const;
};

// A window on the command line argumentos (program path added), with its
// dialogs answered by dialogos and the harmless steps below, shown and
// started (the start-up has run when this returns). preparar runs on the
// window before it is shown, so an unattended start already runs with what
// it set.
std::unique_ptr<tn::tornivo::TnfrmBackup>
AbrirJanela(const QStringList& argumentos, std::shared_ptr<DialogosRoteiro> dialogos,
            const std::function<void(tn::tornivo::TnfrmBackup&)>& preparar = {});

// The outside steps of a run that touch nothing outside the temporary
// folder: no dumps (their folder only below it), no sleep. A test that
// looks for an archive by name holds the clock at MomentoFixo.
tn::tornivo::TnEtapasExecucao EtapasInofensivas();

// Processes events until cond holds or about ten seconds have passed.
bool Aguardar(const std::function<bool()>& cond);

} // namespace tnt
