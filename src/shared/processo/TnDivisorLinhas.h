#pragma once
// Cuts a tool's output, as it arrives, into the lines handed to a runner's
// handler. A line ends at the first line feed; a carriage return ends it
// instead when it stands before that line feed but not right before it, or
// when no line feed has arrived yet (progress counters redraw with a bare
// carriage return, or with a run of backspaces, which counts as one carriage
// return). A carriage return that is the last character received
// waits: the line feed of a CR LF pair may be in the next read. The line
// handed over loses every trailing carriage return and line feed; empty
// lines are handed over too.

#include <QString>

#include <functional>

namespace tn {

class TnDivisorLinhas {
public:
    using TnEntrega = std::function<void(const QString& linha)>;

    // Appends text and hands every line that is now complete.
    void Adicionar(const QString& texto, const TnEntrega& entregar);
    // Hands what is left, when anything is, as the last line.
    void Finalizar(const TnEntrega& entregar);
    // Text received and not yet handed over.
    QString Pendente() const { return FTexto.mid(FInicio); }

private:
    QString FTexto;
    qsizetype FInicio = 0;
};

// Trailing carriage returns and line feeds removed.
QString SemFimDeLinha(QString linha);

} // namespace tn
