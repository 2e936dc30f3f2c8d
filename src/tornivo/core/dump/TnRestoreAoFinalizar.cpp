#include "tornivo/core/dump/TnRestoreAoFinalizar.h"

#include "shared/programa/TnErro.h"
#include "shared/arquivo/OperacoesArquivo.h"
#include "shared/programa/TnConfig.h"
#include "shared/platform/DonoArquivo.h"
#include "tornivo/core/dump/ComandosGbak.h"
#include "tornivo/core/dump/LogDump.h"
#include "tornivo/core/dump/TnArquivosDump.h"

#include <QFile>
#include <QFileInfo>

namespace tn::tornivo {

namespace {
const QString kSeparador = QStringLiteral("\r\n");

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
    return kSeparador + QStringLiteral("Atenção: a base ") + TextoBase() +
           QStringLiteral(" continua fechada para manutenção e precisa ser liberada com "
                          "gfix -online.") +
           kSeparador + saida;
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
        throw TnErro(aviso.mid(kSeparador.size()));
    }
}

void TnRestoreAoFinalizar::Recusar(const QString& saidaGfix) {
    const QString aviso = Religar();
    throw TnErro(QStringLiteral("Restore:") + kSeparador +
               QStringLiteral("A base não pode ser substituída enquanto houver outra conexão "
                              "com ela (ou o usuário não tem o direito de fechá-la): nada foi "
                              "alterado.") +
               kSeparador + TextoBase() + kSeparador + saidaGfix + aviso);
}

QString TnRestoreAoFinalizar::Desfazer(const QString& velho) {
    const QString base = FBase.EditBase;
    try {
        if (Existe(base)) {
            ApagarComEspera(base);
        }
        MoverArquivo(velho, base);
    } catch (const TnErro& e) {
        throw TnErro(QStringLiteral("Restore:") + kSeparador + e.Mensagem() + kSeparador +
                   QStringLiteral("A base como era antes do restore está em ") + velho +
                   QStringLiteral("."));
    }
    return Religar();
}

QString TnRestoreAoFinalizar::Restaurar(const QString& dump) {
    const QString base = FBase.EditBase;
    const QString velho = CaminhoBaseVelha(base);
    if (Pausado()) {
        FExecucao.Eventos().Mensagem(QStringLiteral("Criar Base velha ") + velho);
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
            FExecucao.Eventos().Mensagem(QStringLiteral("Restaurar \r\nBase: ") + dump +
                                         kSeparador + QStringLiteral("Backup: ") +
                                         comando.TextoExibicao());
        }
        codigo = FExecucao.Rodar(comando);
    } catch (...) {
        Desfazer(velho);
        throw;
    }

    if (codigo != 0 || FExecucao.Cancelado()) {
        const QString aviso = Desfazer(velho);
        if (FExecucao.Cancelado()) {
            TnExecucaoGbak::FalhaCancelado(aviso);
        }
        const QString texto = QStringLiteral("Restore:\r\nError cod: ") + QString::number(codigo) +
                              kSeparador + TextoBase() + kSeparador +
                              FExecucao.TextoSaida(codigo, log);
        if (!FExecucao.ModoAutomatico() || !aviso.isEmpty()) {
            throw TnErro(texto + aviso);
        }
        FExecucao.Eventos().GravarAviso(
            QStringLiteral("Falha ao realizar o Restore Automático"),
            QStringLiteral("Ocorreu uma falha ao realizar o Restore Automático do sistema: \r\n") +
                texto);
        return texto;
    }

    // gbak leaves the database it made online; the file that was taken is gone.
    FDesligamento.Esquecer();
    // gbak made the file as whoever runs the backup (root under cron); the
    // server runs as its own user and must open it as it opened the old one.
    CopiarDonoEModo(velho, base);
    QFile antiga(velho);
    if (Existe(velho) && !antiga.remove()) {
        throw TnErro(QStringLiteral("Restore: a base foi restaurada, mas não foi possível apagar ") +
                   velho + QStringLiteral(": ") + antiga.errorString());
    }
    if (FExecucao.ModoAutomatico()) {
        FExecucao.Eventos().GravarAviso(
            QStringLiteral("Backup e restauração realizados com sucesso"),
            QStringLiteral("O Backup e restauração Automáticos do sistema foram realizados com "
                           "sucesso, nenhum problema encontrado. "));
    }
    return {};
}

} // namespace tn::tornivo
