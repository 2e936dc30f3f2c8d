#include "tornivo/core/TnExecucao.h"

#include "shared/Erro.h"

namespace tn {

TnResultadoExecucao TnExecucao::Executar(const TnTrabalho& trabalho, bool automatico) {
    Q_UNUSED(trabalho);
    Q_UNUSED(automatico);
    Q_UNUSED(FHost);
    // NOT BUILT YET. The steps of a run (dumps, command lines, plan, packing,
    // copies, upload, e-mail, summary, hibernation, retry of copies) are not
    // in this version. Saying so, rather than reporting a finished backup
    // that made nothing, is the point: a failed backup must never look like
    // one that worked.
    throw Erro(QStringLiteral("A execução do backup ainda não está disponível nesta versão do "
                              "Tornivo. Nenhum backup foi feito."));
}

void TnExecucao::Cancelar() {
    if (Em7Zip && !EmZip) {
        Cancel7Zip = true;
    }
}

} // namespace tn
