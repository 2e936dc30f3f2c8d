#include "tornivo/core/dump/TnRestoreAoFinalizar.h"

#include "shared/arquivo/OperacoesArquivo.h"
#include "shared/platform/DonoArquivo.h"
#include "shared/programa/TnConfig.h"
#include "shared/programa/TnErro.h"
#include "tornivo/core/dump/ComandosGbak.h"
#include "tornivo/core/dump/LogDump.h"
#include "tornivo/core/dump/TnArquivosDump.h"

#include <QFile>
#include <QFileInfo>

namespace tn::tornivo {

namespace {
QString Separador() {
    return TnRelatorioErros::Separador();
}

bool Existe(const QString& caminho) {
    const QFileInfo f(caminho);
    return f.exists() || f.isSymLink();
}
} // namespace

TnRestoreAoFinalizar::TnRestoreAoFinalizar(const TnDadosBase& base, const TnLoginFirebird& login,
                                           TnExecucaoGbak& execucao, TnConfig& config)
    : FBase(base), FLogin(login), FExecucao(execucao), FConfig(config),
      FDesligamento(EspecificacaoBase(base), login) {}

QString TnRestoreAoFinalizar::TextoBase() const {
    return FBase.AsText(false);
}

bool TnRestoreAoFinalizar::Pausado() {
    return FConfig.Ligado(QStringLiteral("MirvaneBakcup.pausado"));
}

QString TnRestoreAoFinalizar::Religar() {
    QString saida;
    if (FDesligamento.Religar(saida)) {
        return {};
    }
    return Separador() + QStringLiteral("Atenção: a base ") + TextoBase() +
           QStringLiteral(" continua fechada para manutenção e precisa ser liberada com "
                          "gfix -online.") +
           Separador() + saida;
}

void TnRestoreAoFinalizar::Preparar() {
    FPreparado = false;
    FSaidaPreparo.clear();
    // When the file could not be moved anyway, the restore fails after the
    // dump with that reason; the users keep their database meanwhile.
    try {
        ConferirMoverArquivo(FBase.EditBase, CaminhoBaseVelha(FBase.EditBase));
    } catch (const TnErro& e) {
        qCDebug(LogDump).noquote() << "restore: a base fica aberta durante o dump:" << e.Mensagem();
        return;
    }
    FPreparado = FDesligamento.Desligar(TnDesligamentoFirebird::TnModo::Exclusivo, FSaidaPreparo);
}

void TnRestoreAoFinalizar::Desistir() {
    const QString aviso = Religar();
    if (!aviso.isEmpty()) {
        throw TnErro(aviso.mid(Separador().size()));
    }
}

void TnRestoreAoFinalizar::Recusar(const QString& saidaGfix) {
    const QString aviso = Religar();
    throw TnErro(QStringLiteral("Restore:") + Separador() +
                 QStringLiteral("A base não pode ser substituída enquanto houver outra conexão "
                                "com ela (ou o usuário não tem o direito de fechá-la): nada foi "
                                "alterado.") +
                 Separador() + TextoBase() + Separador() + saidaGfix + aviso);
}

QString TnRestoreAoFinalizar::Desfazer(const QString& velho) {
    const QString base = FBase.EditBase;
    try {
        if (Existe(base)) {
            ApagarComEspera(base);
        }
        MoverArquivo(velho, base);
    } catch (const TnErro& e) {
        throw TnErro(QStringLiteral("Restore:") + Separador() + e.Mensagem() + Separador() +
                     QStringLiteral("A base como era antes do restore está em ") + velho +
                     QStringLiteral("."));
    }
    return Religar();
}

QString TnRestoreAoFinalizar::Restaurar(const QString& dump) {
    const QString base = FBase.EditBase;
    const QString velho = CaminhoBaseVelha(base);
    if (Pausado()) {
        FExecucao.Contexto().Host().Mensagem(QStringLiteral("Criar Base velha ") + velho);
    }
    try {
        ConferirMoverArquivo(base, velho);
    } catch (const TnErro& e) {
        throw TnErro(e.Mensagem() + Religar());
    }
    if (!FPreparado) {
        Recusar(FSaidaPreparo);
    }
    // The dump had the database alone; now nobody may attach until the new
    // file is in place.
    QString saida;
    if (!FDesligamento.Desligar(TnDesligamentoFirebird::TnModo::Total, saida)) {
        Recusar(saida);
    }
    try {
        MoverArquivo(base, velho);
    } catch (const TnErro& e) {
        throw TnErro(e.Mensagem() + Religar());
    }

    int codigo = 0;
    const QString log = CaminhoLogRestore(base);
    try {
        QFile::remove(log);
        const TnComando comando = ComandoRestore(FBase, dump, log, FLogin);
        if (Pausado()) {
            FExecucao.Contexto().Host().Mensagem(
                QStringLiteral("Restaurar ") + Separador() + QStringLiteral("Base: ") + dump +
                Separador() + QStringLiteral("Backup: ") + comando.TextoExibicao());
        }
        codigo = FExecucao.Restore(FBase, dump, log, FLogin);
    } catch (...) {
        Desfazer(velho);
        throw;
    }

    if (codigo != 0 || FExecucao.Cancelado()) {
        const QString aviso = Desfazer(velho);
        if (FExecucao.Cancelado()) {
            TnExecucaoGbak::FalhaCancelado(aviso);
        }
        const QString texto = QStringLiteral("Restore:") + Separador() +
                              QStringLiteral("Error cod: ") + QString::number(codigo) +
                              Separador() + TextoBase() + Separador() +
                              FExecucao.TextoSaida(codigo, log);
        if (!FExecucao.ModoAutomatico() || !aviso.isEmpty()) {
            throw TnErro(texto + aviso);
        }
        FExecucao.Contexto().GravarAviso(
            QStringLiteral("Falha ao realizar o Restore Automático"),
            QStringLiteral("Ocorreu uma falha ao realizar o Restore Automático do sistema: ") +
                Separador() + texto);
        return texto;
    }

    // gbak leaves the database it made online; the file that was taken is gone.
    FDesligamento.Esquecer();
    // gbak made the file as whoever runs the backup (root under cron); the
    // server runs as its own user and must open it as it opened the old one.
    CopiarDonoEModo(velho, base);
    QFile antiga(velho);
    if (Existe(velho) && !antiga.remove()) {
        throw TnErro(
            QStringLiteral("Restore: a base foi restaurada, mas não foi possível apagar ") + velho +
            QStringLiteral(": ") + antiga.errorString());
    }
    if (FExecucao.ModoAutomatico()) {
        FExecucao.Contexto().GravarAviso(
            QStringLiteral("Backup e restauração realizados com sucesso"),
            QStringLiteral("O Backup e restauração Automáticos do sistema foram realizados com "
                           "sucesso, nenhum problema encontrado. "));
    }
    return {};
}

} // namespace tn::tornivo
