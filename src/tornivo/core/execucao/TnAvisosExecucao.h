#pragma once
// The notices of one run, each written into the business database of the
// job's first row. A database with no notice tables takes none: its first
// refusal is a note of the run and no further notice of the run is tried.
// A notice is a side step: one that cannot be written is an error line of
// the run, never its end.

#include "tornivo/core/etapa/TnContextoEtapa.h"
#include "tornivo/core/execucao/TnEtapasExecucao.h"
#include "tornivo/core/trabalho/TnTrabalho.h"

#include <QString>

namespace tn::tornivo {

class TnAvisosExecucao {
public:
    // A new run: its database has refused nothing yet.
    void Iniciar() { FSemTabelas = false; }
    // gravar: the run's notice writer (TnEtapasExecucao::GravarErro).
    void Gravar(const decltype(TnEtapasExecucao::GravarErro)& gravar, const TnTrabalho& trabalho,
                const QString& titulo, const QString& mensagem, TnContextoEtapa& contexto);

private:
    bool FSemTabelas = false;
};

} // namespace tn::tornivo
