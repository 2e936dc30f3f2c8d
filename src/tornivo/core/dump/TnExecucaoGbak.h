#pragma once
// What the dump and the restore of one row share while their tools run: the
// step's context (host, run mode, cancel token, the run's gbak log) and
// FLogGBak, the console lines of the tool that ran last.

#include "shared/processo/TnComando.h"
#include "tornivo/core/etapa/TnContextoEtapa.h"

#include <QString>

namespace tn::tornivo {

class TnExecucaoGbak {
public:
    explicit TnExecucaoGbak(TnContextoEtapa& contexto) : FContexto(contexto) {}

    TnContextoEtapa& Contexto() const { return FContexto; }
    bool ModoAutomatico() const { return FContexto.FModoAutomatico; }
    bool Cancelado() const { return FContexto.Cancelado(); }

    // Runs gbak with FLogGBak emptied first and filled with every non-empty
    // line, each also handed to the context's gbak log; its exit code (1223
    // when cancelled: the runner polls the context's cancel token).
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
    TnContextoEtapa& FContexto;
    QString FLog;
};

} // namespace tn::tornivo
