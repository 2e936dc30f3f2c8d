/*
 * Replaces a row's live database with one restored from its dump. Preparar takes the database for
 * a single attachment and opens the journal; after the dump, Restaurar carries on or Desistir
 * gives the database back. Restaurar shuts it fully, has gbak write under a temporary name and
 * leaves the two renames to Trocar. The journal is told of the first shutdown, the writing and
 * both renames before they happen, so a kill in between leaves a record that is not behind the
 * disk. FDesligamento, FDiario and FGravando together decide what a failure still has to undo.
 */
#include "tornivo/core/dump/TnRestoreAoFinalizar.h"

#include "shared/arquivo/OperacoesArquivo.h"
#include "shared/firebird/ArquivoBase.h"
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

// exists() follows links and is false for a link whose target is gone; the second test counts such
// a name as taken too.
bool Existe(const QString& caminho) {
    const QFileInfo f(caminho);
    return f.exists() || f.isSymLink();
}

QString Novo(const TnDadosBase& base) {
    return TnDiarioTroca::CaminhoNovo(base.EditBase);
}
} // namespace

// base, execucao and config are held by reference and must outlive this object; the login is
// copied.
TnRestoreAoFinalizar::TnRestoreAoFinalizar(const TnDadosBase& base, const TnLoginFirebird& login,
                                           TnExecucaoGbak& execucao, TnConfig& config)
    : FBase(base), FLogin(login), FExecucao(execucao), FConfig(config),
      FDesligamento(EspecificacaoBase(base), login) {}

TnRestoreAoFinalizar::~TnRestoreAoFinalizar() {
    // Once gbak may have written, Religar alone would end the journal while an unfinished file
    // still lies there. Desfazer does both in the right order, so the destructor keeps out.
    if (!FGravando) {
        Religar();
    }
}

QString TnRestoreAoFinalizar::TextoBase() const {
    return FBase.AsText(false);
}

bool TnRestoreAoFinalizar::Pausado() {
    return FConfig.Ligado(QStringLiteral("MirvaneBakcup.pausado"));
}

QString TnRestoreAoFinalizar::Religar() {
    QString saida;
    // The journal ends only after the database is online; ended earlier, it could no longer tell
    // the next start to open it. A second call has nothing left to do, since FDiario is null after
    // a success. The warning begins with a separator so that callers can append it to their own
    // text.
    if (FDesligamento.Religar(saida)) {
        if (FDiario) {
            FDiario->Encerrar();
            FDiario.reset();
        }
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
        // Before the database is shut: a kill from here on leaves a journal
        // that tells the next start to give it back.
        FDiario = std::make_unique<TnDiarioTroca>(TnDadosTroca{
            QStringLiteral("Tornivo"), FBase.EditBase, Novo(FBase),
            CaminhoBaseVelha(FBase.EditBase), true, EspecificacaoBase(FBase), FLogin.Usuario});
        FDiario->Registrar(TnEtapaTroca::Desligando);
    } catch (const TnErro& e) {
        qCDebug(LogDump).noquote() << "restore: a base fica aberta durante o dump:" << e.Mensagem();
        if (FDiario) {
            FDiario->Encerrar();
            FDiario.reset();
        }
        // Nothing is raised here. Restaurar repeats the move check and raises that failure itself,
        // or hands this text to Recusar when the check passes by then.
        FSaidaPreparo = e.Mensagem();
        return;
    }
    FPreparado = FDesligamento.Desligar(TnDesligamentoFirebird::TnModo::Exclusivo, FSaidaPreparo);
    // A refused shutdown changed nothing, so the journal ends at once and the next start finds no
    // swap to deal with.
    if (!FPreparado) {
        FDiario->Encerrar();
        FDiario.reset();
    }
}

void TnRestoreAoFinalizar::Desistir() {
    const QString aviso = Religar();
    if (!aviso.isEmpty()) {
        // Standing alone, the warning loses the leading separator that Religar puts there for
        // appending.
        throw TnErro(aviso.mid(Separador().size()));
    }
}

void TnRestoreAoFinalizar::Recusar(const QString& saidaGfix) {
    // The database may still be held from Preparar, so it goes back to its users before the error
    // leaves.
    const QString aviso = Religar();
    throw TnErro(QStringLiteral("Restore:") + Separador() +
                 QStringLiteral("A base não pode ser substituída enquanto houver outra conexão "
                                "com ela (ou o usuário não tem o direito de fechá-la): nada foi "
                                "alterado.") +
                 Separador() + TextoBase() + Separador() + saidaGfix + aviso);
}

// Deletes the new file first and ends the journal last, through Religar. In the other order, a
// file that could not be deleted would be unknown to any journal, and a later Restaurar would
// refuse it as somebody else's.
QString TnRestoreAoFinalizar::Desfazer() {
    const QString novo = Novo(FBase);
    try {
        if (Existe(novo)) {
            ApagarComEspera(novo);
        }
    } catch (const TnErro& e) {
        // The journal stays: the next start removes what is left.
        throw TnErro(QStringLiteral("Restore:") + Separador() + e.Mensagem() + Separador() +
                     QStringLiteral("A base continua a de antes, em ") + FBase.EditBase +
                     QStringLiteral("; o arquivo incompleto ") + novo +
                     QStringLiteral(" não pôde ser apagado."));
    }
    return Religar();
}

void TnRestoreAoFinalizar::Falhar(const QString& texto) {
    // When Desfazer raises, its error leaves in place of texto.
    throw TnErro(texto + Desfazer());
}

void TnRestoreAoFinalizar::Trocar(const QString& velho) {
    const QString base = FBase.EditBase;
    const QString novo = Novo(FBase);
    const QString pasta = QFileInfo(base).path();
    QString motivo;
    // An exit code of 0 is not enough: the file itself is examined while the live one is still
    // untouched.
    if (!ArquivoBaseCompleto(novo, &motivo)) {
        Falhar(QStringLiteral("Restore:") + Separador() + QStringLiteral("O gbak terminou, mas ") +
               motivo + QStringLiteral("; a base não foi substituída.") + Separador() +
               TextoBase());
    }
    // The server, running as its own user, must open the new file as it
    // opened the old one (gbak made it as whoever runs the backup).
    CopiarDonoEModo(base, novo);
    // The content goes to disk before the renames, or a power loss could keep the new name without
    // the data behind it.
    if (!SincronizarNoDisco(novo)) {
        Falhar(QStringLiteral("Restore:") + Separador() +
               QStringLiteral("O arquivo restaurado não pôde ser gravado no disco: ") + novo);
    }
    FDiario->Registrar(TnEtapaTroca::Validada);
    // Recorded before the move, so a kill right here leaves this stage in the journal with the
    // live file still under its own name.
    FDiario->Registrar(TnEtapaTroca::AntigaGuardada);
    try {
        MoverArquivo(base, velho);
    } catch (const TnErro& e) {
        Falhar(e.Mensagem());
    }
    // Between the two renames no file stands under the live name; this record covers that gap.
    FDiario->Registrar(TnEtapaTroca::Trocada);
    try {
        MoverArquivo(novo, base);
    } catch (const TnErro& e) {
        QString volta;
        try {
            // The old file returns before Falhar may delete the new one. If it cannot return,
            // neither file is deleted and the message names both.
            MoverArquivo(velho, base);
        } catch (const TnErro& e2) {
            // The journal stays: the next start finishes the swap.
            throw TnErro(QStringLiteral("Restore:") + Separador() + e.Mensagem() + Separador() +
                         e2.Mensagem() + Separador() +
                         QStringLiteral("A base como era antes do restore está em ") + velho +
                         QStringLiteral(" e a restaurada em ") + novo + QStringLiteral("."));
        }
        Falhar(QStringLiteral("Restore:") + Separador() + e.Mensagem());
    }
    // The renames are changes to the folder, so the folder is flushed too, before Restaurar
    // deletes the old file.
    SincronizarNoDisco(pasta);
    // gbak leaves the database it made online; the file that was taken is gone.
    FDesligamento.Esquecer();
}

QString TnRestoreAoFinalizar::Restaurar(const QString& dump) {
    const QString base = FBase.EditBase;
    const QString velho = CaminhoBaseVelha(base);
    const QString novo = Novo(FBase);
    if (Pausado()) {
        FExecucao.Contexto().Host().Mensagem(QStringLiteral("Criar Base velha ") + velho);
    }
    try {
        // The dump ran since Preparar made this check, and the files may have changed meanwhile.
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
    // A file under the temporary name that no journal knows of is somebody
    // else's: it is neither overwritten nor deleted.
    if (Existe(novo)) {
        // Religar and not Desfazer, which would delete the very file just found.
        throw TnErro(QStringLiteral("Restore:") + Separador() + QStringLiteral("O arquivo ") +
                     novo + QStringLiteral(" já existe; a base não foi substituída.") +
                     Separador() + TextoBase() + Religar());
    }
    FDiario->Registrar(TnEtapaTroca::Gravando);
    // Set after the journal knows of the writing: if Registrar raises, the flag is still false and
    // the destructor gives the database back.
    FGravando = true;

    int codigo = 0;
    const QString log = CaminhoLogRestore(base);
    try {
        // A report left by an earlier run must not be read by TextoSaida as this one's.
        QFile::remove(log);
        TnDadosBase destino = FBase;
        // Only the path differs from the row, so gbak works on the same server but not on the live
        // file.
        destino.EditBase = novo;
        const TnComando comando = ComandoRestore(destino, dump, log, FLogin);
        if (Pausado()) {
            FExecucao.Contexto().Host().Mensagem(
                QStringLiteral("Restaurar ") + Separador() + QStringLiteral("Base: ") + dump +
                Separador() + QStringLiteral("Backup: ") + comando.TextoExibicao());
        }
        codigo = FExecucao.Restore(destino, dump, log, FLogin);
    } catch (...) {
        Desfazer();
        throw;
    }

    // A cancel counts even with code 0: the finished file is then deleted, not swapped in. After
    // this test a cancel has no effect, because Trocar does not look at it.
    if (codigo != 0 || FExecucao.Cancelado()) {
        const QString aviso = Desfazer();
        if (FExecucao.Cancelado()) {
            TnExecucaoGbak::FalhaCancelado(aviso);
        }
        const QString texto = QStringLiteral("Restore:") + Separador() +
                              QStringLiteral("Error cod: ") + QString::number(codigo) +
                              Separador() + TextoBase() + Separador() +
                              FExecucao.TextoSaida(codigo, log);
        // An unattended run writes a notice and returns the text, but a database that stayed
        // closed is raised in both modes.
        if (!FExecucao.ModoAutomatico() || !aviso.isEmpty()) {
            throw TnErro(texto + aviso);
        }
        FExecucao.Contexto().GravarAviso(
            QStringLiteral("Falha ao realizar o Restore Automático"),
            QStringLiteral("Ocorreu uma falha ao realizar o Restore Automático do sistema: ") +
                Separador() + texto);
        return texto;
    }

    Trocar(velho);
    QFile antiga(velho);
    if (Existe(velho) && !antiga.remove()) {
        // Dropped without Encerrar, unlike below: the old file still lies under velho, so the swap
        // is not declared ended.
        FDiario.reset();
        throw TnErro(
            QStringLiteral("Restore: a base foi restaurada, mas não foi possível apagar ") + velho +
            QStringLiteral(": ") + antiga.errorString());
    }
    FDiario->Encerrar();
    FDiario.reset();
    // The notice comes last, so an error raised while writing it finds the swap complete and the
    // journal ended.
    if (FExecucao.ModoAutomatico()) {
        FExecucao.Contexto().GravarAviso(
            QStringLiteral("Backup e restauração realizados com sucesso"),
            QStringLiteral("O Backup e restauração Automáticos do sistema foram realizados com "
                           "sucesso, nenhum problema encontrado. "));
    }
    return {};
}

} // namespace tn::tornivo
