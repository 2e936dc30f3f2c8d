#pragma once
// What every step of a run is handed, and all it sees of the run: the host,
// the user's cancel, the error report, and the values the steps share for
// the length of a run. A step reports only through it: status, progress,
// messages and questions through the host; its failure lines into the
// report; what is not the host's business through the context's own
// members (gbak's console lines into FLogGBak, notices through GravarAviso,
// lines that are no error through Nota).
// Every long operation of a step polls the cancel token.
//
// The run owns the host, the token and the report, and fills the values
// before its steps; a test builds a context of its own over a host that
// writes everything down. Used on the run's thread; only the token is also
// set from another.

#include "tornivo/core/etapa/TnCancelamento.h"
#include "tornivo/core/etapa/TnHostExecucao.h"
#include "tornivo/core/etapa/TnRelatorioErros.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tn::tornivo {

class TnContextoEtapa {
public:
    using TnGravarAviso = std::function<void(const QString& titulo, const QString& mensagem)>;

    TnContextoEtapa(TnHostExecucao& host, const TnCancelamento& cancelamento,
                    TnRelatorioErros& erros)
        : FHost(host), FCancelamento(cancelamento), FErros(erros) {}
    TnContextoEtapa(const TnContextoEtapa&) = delete;
    TnContextoEtapa& operator=(const TnContextoEtapa&) = delete;

    TnHostExecucao& Host() const { return FHost; }
    const TnCancelamento& Cancelamento() const { return FCancelamento; }
    bool Cancelado() const { return FCancelamento.Cancelado(); }
    // The run's FErro.
    TnRelatorioErros& Erros() const { return FErros; }

    // A notice into the business database of the job's first row (the run
    // knows it); raises tn::TnErro when it cannot be written. Nothing
    // happens while no writer is given.
    void GravarAviso(const QString& titulo, const QString& mensagem) const;
    void DefinirGravarAviso(TnGravarAviso gravar) { FGravarAviso = std::move(gravar); }

    // A line of the run's report that is no error (a dump renamed, a form
    // of the tools that gave way to another which did the work): the host
    // shows and logs it, and the run keeps it in its history. It counts
    // for nothing in the run's outcome.
    void Nota(const QString& texto);
    const QStringList& Notas() const { return FNotas; }
    void LimparNotas() { FNotas.clear(); }

    // A console line of a running gbak; empty lines are not kept.
    void LinhaSaidaGbak(const QString& linha);

    // The first destination folder, ending in "/": the dumps, the archives
    // and the packers' lists are made there.
    QString FDirDestino;
    // The archive password; empty: none.
    QString FPassword;
    // Started unattended: nobody may be watching, so the dump step turns its
    // outcomes into notices instead of ending the run.
    bool FModoAutomatico = false;
    // The console lines of every gbak of the run, in order, CR LF between.
    QString FLogGBak;

private:
    TnHostExecucao& FHost;
    const TnCancelamento& FCancelamento;
    TnRelatorioErros& FErros;
    TnGravarAviso FGravarAviso;
    QStringList FNotas;
};

} // namespace tn::tornivo
