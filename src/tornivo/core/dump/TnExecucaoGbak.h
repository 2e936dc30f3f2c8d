#pragma once
// What the dump and the restore of one row share while their tools run: the
// step's context (host, run mode, cancel token, the run's gbak log) and
// FLogGBak, the console lines of the tool that ran last.

#include "shared/processo/TnComando.h"
#include "tornivo/core/dump/TnArquivosDump.h"
#include "tornivo/core/dump/TnLoginFirebird.h"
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
    // Runs a gbak that prints its report on the console (through the
    // services manager): every line goes into the new file log, as gbak
    // writes the report it is given with -y; FLogGBak stays empty as the
    // console of such a gbak does. Exit code as Rodar.
    int RodarComRelatorio(const TnComando& comando, const QString& log);

    // The dump of a row into arquivos (neither file may exist): through the
    // services manager when the row's server is this machine, else, or when
    // that form fails, by the command of always; a fallback adds one line
    // to the run's notes (no error: the command of always decides the
    // row's outcome). Exit code as Rodar.
    int Backup(const TnDadosBase& base, const TnArquivosDump& arquivos,
               const TnLoginFirebird& login);
    // The restore of dump into the row's database, which must not exist,
    // with gbak's report in log; the same choice of form as Backup.
    int Restore(const TnDadosBase& base, const QString& dump, const QString& log,
                const TnLoginFirebird& login);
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
    // The note of the run that tells of a fallback.
    void Recusado(const QString& passo, const TnDadosBase& base, const QString& motivo);

    TnContextoEtapa& FContexto;
    QString FLog;
};

} // namespace tn::tornivo
