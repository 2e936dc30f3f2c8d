#pragma once
// What the dump and the restore of one row share while their tools run: the
// caller's events, the run mode, the cancel request, and FLogGBak, the
// console lines of the tool that ran last.

#include "shared/processo/TnComando.h"
#include "tornivo/core/dump/TnEventosBackupFirebird.h"

#include <QString>

#include <atomic>

namespace tn::tornivo {

class TnExecucaoGbak {
public:
    TnExecucaoGbak(TnEventosBackupFirebird& eventos, bool automatico,
                   const std::atomic<bool>* cancelar)
        : FEventos(eventos), FModoAutomatico(automatico), FCancelar(cancelar) {}

    TnEventosBackupFirebird& Eventos() const { return FEventos; }
    bool ModoAutomatico() const { return FModoAutomatico; }
    bool Cancelado() const { return FCancelar != nullptr && FCancelar->load(); }

    // Runs gbak with FLogGBak emptied first and filled with every non-empty
    // line; its exit code (1223 when cancelled).
    int Rodar(const TnComando& comando);
    // A tool whose run must not be cut short by a cancel (giving a database
    // back to its users); its exit code, and its console text in saida.
    static int RodarAteOFim(const TnComando& comando, QString& saida);

    const QString& FLogGBak() const { return FLog; }
    // The output text of a failed run: FLogGBak; when gbak ran but printed
    // nothing on its console (it writes its errors into the report given
    // with -y), the "ERROR:" lines of that report; "gbak.exe não
    // Encontrado." when there is nothing at all.
    QString TextoSaida(int codigo, const QString& log) const;

    // Raises the error of a step that ended because the user cancelled it,
    // followed by aviso (what is left to do by hand), when there is one.
    [[noreturn]] static void FalhaCancelado(const QString& aviso = {});

private:
    TnEventosBackupFirebird& FEventos;
    bool FModoAutomatico;
    const std::atomic<bool>* FCancelar;
    QString FLog;
};

} // namespace tn::tornivo
