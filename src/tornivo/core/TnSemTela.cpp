#include "tornivo/core/TnSemTela.h"

#include "shared/Erro.h"
#include "tornivo/core/TnConfiguracao.h"
#include "tornivo/core/TnExecucao.h"

namespace tn {

int ExecutarSemTela(const TnInicio& inicio, TnHostExecucao& host) {
    try {
        TnTrabalho trabalho = TnTrabalho::Padrao();
        CarregarConfiguracao(inicio.NomeArquivo, trabalho);
        // Unattended, the command line alone decides the restore.
        trabalho.CheckBoxRestore = inicio.Restore;
        TnExecucao execucao(host);
        switch (execucao.Executar(trabalho, true)) {
        case TnResultadoExecucao::Sucesso:
            return SaidaSucesso;
        case TnResultadoExecucao::ComErros:
            return SaidaComErros;
        case TnResultadoExecucao::Interrompida:
            // Stopped without a message: the code alone tells it.
            return SaidaErro;
        }
    } catch (const Erro& e) {
        host.Mensagem(e.mensagem());
    } catch (const std::exception& e) {
        host.Mensagem(QString::fromLocal8Bit(e.what()));
    }
    return SaidaErro;
}

} // namespace tn
