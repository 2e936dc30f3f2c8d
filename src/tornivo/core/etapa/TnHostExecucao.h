#pragma once
// What a backup run needs from whoever started it. The window implements it
// with its status line, progress bar and message boxes; the unattended run
// without a display implements it on standard error. The steps reach it
// only through their TnContextoEtapa. The run calls it from its own thread:
// an implementation that touches widgets must hand the call to the window's
// thread and wait for the answer.

#include <QString>

namespace tn::tornivo {

class TnHostExecucao {
public:
    virtual ~TnHostExecucao() = default;

    // The status line: what the run is doing now.
    virtual void Status(const QString& texto) = 0;
    // A status that changes many times a second (the file being packed): a
    // window shows each, a log keeps only a few.
    virtual void StatusItem(const QString& texto) { Status(texto); }
    // A line the run reports that is no error (a lock taken over from a run
    // that was killed, a dump renamed so as not to overwrite another): it
    // stays in a log, and a window shows it as a status.
    virtual void Nota(const QString& texto) { Status(texto); }
    // Progress of the current step; maximo 0 hides the bar.
    virtual void Progresso(qint64 posicao, qint64 maximo) = 0;
    // Where the run stands among its steps ("Etapa 3 de 6: Compactando");
    // numero 0 when the run has ended.
    virtual void Etapa(int numero, int total, const QString& nome) {
        (void)numero, (void)total, (void)nome;
    }
    // A plain message; returns once the user has seen it.
    virtual void Mensagem(const QString& texto) = 0;
    // A Yes/No question; true for Yes.
    virtual bool Pergunta(const QString& texto, const QString& titulo) = 0;
    // The countdown before hibernating; true when the machine may go to sleep
    // (the user confirmed, or nobody answered within segundos).
    virtual bool ContagemRegressiva(int segundos) = 0;
    // The run changed a field of the job (the destinations get their trailing
    // separator, empty source lines go): the window shows the new text and
    // the job counts as edited.
    virtual void CampoAlterado(const QString& campo, const QString& valor) = 0;
};

} // namespace tn::tornivo
