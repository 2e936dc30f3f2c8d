/*
 * Finishes or undoes pending database swaps at start, giving RecuperarTrocasPendentes the database
 * paths of the job and a function that finds the password for a connection and user. The overload
 * that takes a settings file only gathers the rows and passes them to the other, even when it
 * could read none.
 */
#include "tornivo/core/inicio/RecuperarTrocasInicio.h"

#include "shared/firebird/SenhaPadraoFirebird.h"
#include "shared/programa/TnErro.h"
#include "shared/troca/RecuperarTroca.h"
#include "tornivo/core/dump/TnLoginFirebird.h"
#include "tornivo/core/inicio/LogInicio.h"
#include "tornivo/core/trabalho/TnConfiguracao.h"

#include <QFileInfo>

namespace tn::tornivo {

QStringList RecuperarTrocasAoIniciar(const QList<TnDadosBase>& bases) {
    QStringList caminhos;
    for (const TnDadosBase& b : bases) {
        caminhos.append(b.EditBase);
    }
    const TnSenhaTroca senha = [&bases](const QString& conexao, const QString& usuario) {
        for (const TnDadosBase& b : bases) {
            const TnLoginFirebird login = TnLoginFirebird::DaBase(b, SenhaPadraoFirebird());
            // Both the connection text and the user must match; the first such row wins, and with
            // none the default password is returned below.
            if (EspecificacaoBase(b) == conexao && login.Usuario == usuario) {
                return login.Senha;
            }
        }
        return SenhaPadraoFirebird();
    };
    return RecuperarTrocasPendentes(senha, caminhos).Textos();
}

QStringList RecuperarTrocasAoIniciar(const QString& arquivoConfiguracao) {
    TnTrabalho trabalho = TnTrabalho::Padrao();
    QList<TnDadosBase> bases;
    if (QFileInfo(arquivoConfiguracao).isFile()) {
        try {
            // The rows are taken only after the load has returned, so a TnErro leaves the list
            // empty and recovery still runs.
            if (CarregarConfiguracao(arquivoConfiguracao, trabalho).TemJanela) {
                bases = trabalho.Bases;
            }
        } catch (const TnErro& e) {
            // The run itself says what is wrong with the file.
            qCDebug(LogInicio).noquote() << "trocas: o trabalho não foi lido:" << e.Mensagem();
        }
    }
    return RecuperarTrocasAoIniciar(bases);
}

} // namespace tn::tornivo
