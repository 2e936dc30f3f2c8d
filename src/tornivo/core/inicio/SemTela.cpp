#include "tornivo/core/inicio/SemTela.h"

#include "shared/programa/TnErro.h"
#include "tornivo/core/execucao/TnExecucao.h"
#include "tornivo/core/inicio/LogInicio.h"
#include "tornivo/core/inicio/RecuperarTrocasInicio.h"
#include "tornivo/core/trabalho/TnConfiguracao.h"

#include <QFileInfo>

namespace tn::tornivo {

int ExecutarSemTela(const TnInicio& inicio, TnHostExecucao& host) {
    try {
        // Before anything else: a database a killed run left in the middle
        // of a swap, or shut to its users, is whole and open again.
        for (const QString& texto : RecuperarTrocasAoIniciar(inicio.NomeArquivo)) {
            host.Mensagem(texto);
        }
        TnTrabalho trabalho = TnTrabalho::Padrao();
        // With no window nobody sees the built-in example job before it
        // runs: a job file that was moved, mistyped or is not a job at all
        // would back up example folders and leave the real data without a
        // backup while the night's log looked busy.
        if (!QFileInfo::exists(inicio.NomeArquivo)) {
            host.Mensagem(QStringLiteral("Arquivo de configuração não encontrado: ") +
                          inicio.NomeArquivo + QStringLiteral(". Nenhum backup foi feito."));
            return SaidaErro;
        }
        const TnCargaConfiguracao carga = CarregarConfiguracao(inicio.NomeArquivo, trabalho);
        if (!carga.TemJanela) {
            host.Mensagem(QStringLiteral("O arquivo ") + inicio.NomeArquivo +
                          QStringLiteral(" não contém um trabalho do Tornivo (seção "
                                         "[nfrmBackup]). Nenhum backup foi feito."));
            return SaidaErro;
        }
        if (!carga.Ilegivel.isEmpty()) {
            host.Mensagem(QStringLiteral("O arquivo ") + inicio.NomeArquivo +
                          QStringLiteral(" não contém um trabalho legível do Tornivo (seção "
                                         "[nfrmBackup]: ") +
                          carga.Ilegivel + QStringLiteral("). Nenhum backup foi feito."));
            return SaidaErro;
        }
        // Unattended, the command line alone decides the restore.
        trabalho.CheckBoxRestore = inicio.Restore;
        TnExecucao execucao(host);
        qCDebug(LogInicio).noquote() << "execução sem tela de" << inicio.NomeArquivo;
        switch (execucao.Executar(trabalho, true, inicio.NomeArquivo)) {
        case TnResultadoExecucao::Sucesso:
            return SaidaSucesso;
        case TnResultadoExecucao::ComErros:
            return SaidaComErros;
        case TnResultadoExecucao::Interrompida:
            // Stopped without a message: the code alone tells it.
            return SaidaErro;
        }
    } catch (const TnErro& e) {
        host.Mensagem(e.Mensagem());
    } catch (const std::exception& e) {
        host.Mensagem(QString::fromLocal8Bit(e.what()));
    }
    return SaidaErro;
}

} // namespace tn::tornivo
