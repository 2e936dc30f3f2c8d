#pragma once
// What the dump step needs from the run that calls it. The run calls the
// step from its own thread, so an implementation that touches widgets hands
// the call to the window's thread and waits.

#include <QString>

namespace tn::tornivo {

class TnEventosBackupFirebird {
public:
    virtual ~TnEventosBackupFirebird() = default;

    // The status line ("GBAK: " + the row's database).
    virtual void Status(const QString& texto) = 0;
    // Rows done out of all rows.
    virtual void Progresso(qint64 posicao, qint64 maximo) = 0;
    // A message the user confirms before the step goes on (the pause switch).
    virtual void Mensagem(const QString& texto) = 0;
    // Each non-empty console line of the running gbak, as it comes.
    virtual void LinhaSaidaGbak(const QString& linha) { (void)linha; }
    // A notice into the business database of the first row (unattended runs
    // only). An error raised here ends the step and the run.
    virtual void GravarAviso(const QString& titulo, const QString& mensagem) = 0;
};

} // namespace tn::tornivo
