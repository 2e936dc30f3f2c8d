/*
 * Hands each notice to the writer it is given and turns the two expected kinds of failure into a
 * note or an error line, so that the run goes on. The object must live through the whole run,
 * because its flag carries a refusal from one call to the next until Iniciar clears it.
 */
#include "tornivo/core/execucao/TnAvisosExecucao.h"

#include "shared/programa/TnErro.h"
#include "tornivo/core/aviso/TnSemTabelasAviso.h"
#include "tornivo/core/execucao/LogExecucao.h"

namespace tn::tornivo {

void TnAvisosExecucao::Gravar(const decltype(TnEtapasExecucao::GravarErro)& gravar,
                              const TnTrabalho& trabalho, const QString& titulo,
                              const QString& mensagem, TnContextoEtapa& contexto) {
    if (FSemTabelas) {
        return;
    }
    // The run holds the real password already: nothing to show or hide.
    const TnDadosBase base = trabalho.Bases.isEmpty() ? TnDadosBase() : trabalho.Bases.first();
    // Exceptions of other types still reach the caller.
    try {
        gravar(base.EditServidor, base.EditPorta, base.EditBase, base.EditUser, base.EditSenha,
               titulo, mensagem);
    } catch (const TnSemTabelasAviso& e) {
        FSemTabelas = true;
        contexto.Nota(e.Mensagem() + QStringLiteral(" Os avisos deste backup não foram gravados."));
    } catch (const TnErro& e) {
        // The flag stays clear here, so the next notice is tried again.
        qCWarning(LogExecucao).noquote() << "aviso não gravado:" << titulo;
        contexto.Erros().Adicionar(QStringLiteral("Aviso não gravado (") + titulo +
                                   QStringLiteral("): ") + e.Mensagem());
    }
}

} // namespace tn::tornivo
