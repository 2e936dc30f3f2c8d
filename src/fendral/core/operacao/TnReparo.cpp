#include "fendral/core/operacao/TnReparo.h"

#include "fendral/core/operacao/ComandosFerramentas.h"
#include "fendral/core/operacao/NomesArquivos.h"
#include "shared/arquivo/OperacoesArquivo.h"
#include "shared/platform/DonoArquivo.h"
#include "shared/programa/ErroSistema.h"
#include "shared/programa/TnErro.h"

#include <QFile>
#include <QFileInfo>

namespace tn::fendral {

void TnReparo::RecusarBackup() const {
    if (EhBackup(FEntradas.banco)) {
        throw TnErro(QStringLiteral("Este recurso só funciona para base de dados, não bakcups"));
    }
}

void TnReparo::Validar() {
    RecusarBackup();
    FHost.DefinirResposta(TnResposta::Nenhuma);
    FEstado.FGDBcp = FEntradas.banco;
    const QString impresso = RodarGfix({}, ComandoValidacao(FEntradas, FEstado.FGDBcp));
    if (!impresso.isEmpty()) {
        FHost.DefinirResposta(TnResposta::Sim);
        FHost.Informar(
            QStringLiteral("Esta base está com problema. Prossiga a recuperação!\r\n\r\n") +
            impresso);
    } else {
        FHost.DefinirResposta(TnResposta::Nao);
        FHost.Informar(QStringLiteral("Nenhum erro detectado na base. Caso responda que há erro, o "
                                      "sistema realizará um backup e restauração."));
    }
}

void TnReparo::PrepararNomes() {
    FEstado.FGDBcp = FEntradas.banco;
    QString prefixo;
    if (DecidirLocal(FEstado.FGDBcp, &prefixo) == TnLocal::Remoto) {
        // gbak writes the backup on this machine; a server path means
        // nothing here, so the files go where the rebuild puts them too.
        FEstado.FGBK = NaPastaPrograma(NomeBackupReparo(FEstado.FGDBcp), prefixo);
        FEstado.FGDBnw = NaPastaPrograma(NomeNovoReparo(FEstado.FGDBcp), prefixo);
    } else {
        FEstado.FGBK = NomeBackupReparo(FEstado.FGDBcp);
        FEstado.FGDBnw = NomeNovoReparo(FEstado.FGDBcp);
    }
}

// An earlier backup or restored database may be the best copy the customer
// has; it is moved to a free name, never deleted.
void TnReparo::LiberarNome(const QString& caminho) {
    if (!QFileInfo::exists(caminho)) {
        return;
    }
    const QString livre = MoverParaNomeLivre(caminho);
    if (livre.isEmpty()) {
        throw TnErro(TextoUltimoErroWindows());
    }
    Linha(QStringLiteral("Arquivo anterior movido para: ") + livre);
}

// gfix -mend rewrites the damaged database in place and may drop what it
// cannot read; an untouched copy keeps every byte for a later rescue.
void TnReparo::CopiarOriginal() {
    if (DecidirLocal(FEstado.FGDBcp) != TnLocal::Local) {
        return;
    }
    const QString ext = ExtensaoDe(FEstado.FGDBcp);
    const QString copia = NomeLivreDe(SemExtensao(FEstado.FGDBcp) + QStringLiteral("ORIGINAL") +
                                      (ext.isEmpty() ? QStringLiteral(".fdb") : ext));
    Linha(QStringLiteral("Copiando o banco original. Aguarde..."));
    if (!QFile::copy(FEstado.FGDBcp, copia)) {
        const QString erro = TextoUltimoErroWindows();
        QFile::remove(copia);
        throw TnErro(QStringLiteral("Impossível copiar o banco original para ") + copia +
                     QStringLiteral(": ") + erro +
                     QStringLiteral("\r\nNada foi alterado no banco de dados."));
    }
    Linha(QStringLiteral("Cópia do banco original em: ") + copia);
}

void TnReparo::TentarBackup(const QString& chaves) {
    const QString log = FEstado.FGBK + QStringLiteral(".log");
    QFile::remove(log);
    const TnComando c = ComandoBackup(FEntradas, chaves, FEstado.FGDBcp, FEstado.FGBK);
    FErroPasso.clear();
    ++FTentativas;
    FErroPasso = RodarGbak(QStringLiteral("Gbak backup tentativa(") + QString::number(FTentativas) +
                               QStringLiteral("). Aguarde..."),
                           c, log);
}

bool TnReparo::Restaurar(const QString& progresso, bool semIndices) {
    const QString log = FEstado.FGDBnw + QStringLiteral(".log");
    FErroPasso = RodarGbak(
        progresso, ComandoRestauracao(FEntradas, FEstado.FGBK, FEstado.FGDBnw, semIndices), log);
    return FErroPasso.isEmpty();
}

void TnReparo::Reparar() {
    RecusarBackup();
    FTentativas = 0;
    FHost.DefinirTexto(QStringLiteral("Aguarde... tentanto recuperar."));
    PrepararNomes();
    LiberarNome(FEstado.FGBK);
    CopiarOriginal();

    RodarGfix(QStringLiteral("Gfix. Aguarde..."), ComandoMend(FEntradas, FEstado.FGDBcp));

    TentarBackup(QStringLiteral("-ignore"));
    if (!FErroPasso.isEmpty()) {
        TentarBackup(QStringLiteral("-ignore -garbage"));
    }
    if (!FErroPasso.isEmpty()) {
        TentarBackup(QStringLiteral("-ignore -garbage -limbo"));
    }
    if (!FErroPasso.isEmpty()) {
        LinhaAposVazia(QStringLiteral("Impossível recuperar:\r\n\r\n") + FErroPasso);
        return;
    }

    LiberarNome(FEstado.FGDBnw);
    ApagarComEspera(FEstado.FGDBnw + QStringLiteral(".log"));
    if (Restaurar(QStringLiteral("Gbak restaurar tentativa(1). Aguarde..."), false)) {
        // The new database is to replace the old one: the server, running as
        // its own user, must be able to open it as it opened the old one.
        if (DecidirLocal(FEstado.FGDBcp) == TnLocal::Local) {
            CopiarDonoEModo(FEstado.FGDBcp, FEstado.FGDBnw);
        }
        const QString texto = QStringLiteral("Banco de dados restaurado em: ") + FEstado.FGDBnw;
        LinhaAposVazia(texto);
        FHost.Informar(texto);
        return;
    }

    // What gbak left of a failed restore is not a database anyone may use.
    ApagarComEspera(FEstado.FGDBnw);
    LinhaAposVazia(FErroPasso);
    FEstado.FGDBnw = NomeSemIndicesReparo(FEstado.FGDBnw);
    ApagarComEspera(FEstado.FGDBnw);
    ApagarComEspera(FEstado.FGDBnw + QStringLiteral(".log"));
    if (!Restaurar(
            QStringLiteral("Gbak restaurar tentativa(2) (Índices desativados) não deverá ser "
                           "utilizada em produção. Aguarde..."),
            true)) {
        LinhaAposVazia(QStringLiteral("Impossível restaurar backup:\r\n\r\n") + FErroPasso);
        return;
    }
    const QString texto =
        QStringLiteral("Banco de dados poderá ser restaurado manualmente pelo suporte.");
    LinhaAposVazia(texto);
    FHost.Informar(texto);
    ApagarComEspera(FEstado.FGDBnw);
}

} // namespace tn::fendral
