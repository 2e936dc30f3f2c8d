#pragma once
// What the repair and the rebuild share: the memo lines, the tool runs and
// the rule that decides whether a gbak step failed.

#include "fendral/core/ferramenta/TnExecutorFerramentas.h"
#include "fendral/core/operacao/TnEntradas.h"
#include "fendral/core/operacao/TnHost.h"

namespace tn::fendral {

class TnOperacao {
public:
    TnOperacao(TnHost& host, TnExecutorFerramentas& executor, const TnEntradas& entradas,
               TnEstado& estado);

protected:
    void Linha(const QString& texto);
    // An empty line, then the text: how results stand out in the memo.
    void LinhaAposVazia(const QString& texto);

    // Runs gfix and gives what it printed. A gfix that cannot be started
    // prints nothing, which would read as a sound database: that raises.
    QString RodarGfix(const QString& progresso, const TnComando& comando);
    // Runs gbak and gives its error text: what it printed directly followed
    // by the "ERROR:" lines of its report. gbak writes nearly everything into
    // the report, so an empty console alone proves nothing; a report that
    // cannot be read (the tool did not start) raises the system's error.
    // A gbak that was killed (a full disk's signal, a file-size limit) leaves
    // neither text nor "ERROR:" lines behind a truncated file; its exit code
    // then becomes the error text.
    QString RodarGbak(const QString& progresso, const TnComando& comando, const QString& log);

    // Moves a file to a free name beside it and gives that name; empty when
    // the move failed (errno tells why).
    static QString MoverParaNomeLivre(const QString& caminho);
    // Moves de to para; throws the system's error when it fails.
    static void Mover(const QString& de, const QString& para);

    // When a tool's text says another instance of the engine holds the
    // local file banco (in the main the server of this machine, its users
    // attached), what the user can do about it, followed by that text;
    // empty for any other text.
    static QString TextoAbertoPorOutraInstancia(const QString& banco, const QString& texto);

    // Short date and long time, as the memo stamps its runs.
    static QString Agora();
    // The error text for a tool that printed nothing but did not end well;
    // empty when it ended with code 0.
    static QString FimAnormal(const TnComando& comando, int codigo);

    // Runs a tool as it is, with nothing judged.
    TnSaidaFerramenta RodarFerramenta(const TnComando& comando);

    TnHost& FHost;
    TnExecutorFerramentas& FExecutor;
    const TnEntradas FEntradas;
    TnEstado& FEstado;
};

} // namespace tn::fendral
