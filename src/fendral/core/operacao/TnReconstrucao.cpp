/*
 * Rebuilds a database by restoring a gbak backup under a temporary name and then swapping the
 * result into place. Executar settles an unfinished swap, chooses the names and calls Backup,
 * PrepararAlvo and Restaurar in that order, each relying on what the earlier ones left in FEstado,
 * FAntiga and FModelo. The file at the target stays put until the new one is complete and synced.
 * A TnDiarioTroca journal records each move of the swap before it is made, so that RecuperarTroca
 * can settle one cut short. Failures are shown and end the run, or leave as TnErro.
 */
#include "fendral/core/operacao/TnReconstrucao.h"

#include "fendral/core/operacao/ComandosFerramentas.h"
#include "fendral/core/operacao/NomesArquivos.h"
#include "fendral/core/operacao/TnConferenciaVersoes.h"
#include "shared/arquivo/OperacoesArquivo.h"
#include "shared/firebird/ArquivoBase.h"
#include "shared/firebird/PastaServidorFirebird.h"
#include "shared/platform/DonoArquivo.h"
#include "shared/platform/TnArquivoTravado.h"
#include "shared/programa/ErroSistema.h"
#include "shared/programa/TnErro.h"
#include "shared/troca/RecuperarTroca.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace tn::fendral {

TnReconstrucao::TnReconstrucao(TnHost& host, TnExecutorFerramentas& executor,
                               const TnEntradas& entradas, TnEstado& estado,
                               TnConexoesBanco& conexoes)
    : TnOperacao(host, executor, entradas, estado), FConexoes(conexoes) {}

void TnReconstrucao::Executar(TnBotaoReconstrucao botao, const QString& legenda) {
    LinhaAposVazia(legenda + QLatin1Char(' ') + Agora());
    if (!TnConferenciaVersoes(FHost, FEntradas.gfix, FEntradas.gbak).Conferir()) {
        Linha(QStringLiteral("Versão incorreta."));
        return;
    }

    const QString campo = FEntradas.banco;
    // A swap a kill cut short may have left the database away from its name
    // for a moment: it is finished or undone before the field is judged.
    if (!TrocaResolvida(campo)) {
        return;
    }
    // Holds as it stands for a database; for a backup the name is replaced below by that of the
    // database it restores to.
    FEstado.FGDBcp = campo;
    QString prefixo;
    const TnLocal local = DecidirLocal(campo, &prefixo);
    if (local == TnLocal::Ausente) {
        const QString texto = QStringLiteral("Arquivo não existe: ") + campo;
        Linha(texto);
        FHost.MostrarErro(texto);
        return;
    }

    const bool banco = !EhBackup(campo);
    // The two name families stay apart: x.gbk restores to x.gdb and x.fbk to x.fdb. A database
    // x.gdb is backed up to x.gbk, and one with another extension, or none, to x.fbk.
    if (TemExtensao(campo, QStringLiteral(".gbk"))) {
        FEstado.FGBK = campo;
        FEstado.FGDBcp = TrocarExtensao(campo, QStringLiteral(".gdb"));
    } else if (TemExtensao(campo, QStringLiteral(".fbk"))) {
        FEstado.FGBK = campo;
        FEstado.FGDBcp = TrocarExtensao(campo, QStringLiteral(".fdb"));
    } else if (TemExtensao(campo, QStringLiteral(".gdb"))) {
        FEstado.FGBK = TrocarExtensao(campo, QStringLiteral(".gbk"));
    } else {
        FEstado.FGBK = TrocarExtensao(campo, QStringLiteral(".fbk"));
    }

    // PrepararAlvo and Restaurar take a remote field to mean that Backup has already made a file
    // on this machine. A backup as input skips that step, so the combination is refused before any
    // name is prepared.
    if (!banco && local == TnLocal::Remoto) {
        throw TnErro(QStringLiteral("não é possível restaurar um backup remoto"));
    }
    const bool copiaSegura = botao == TnBotaoReconstrucao::CopiaSegura;
    // True only when the restored file is to take the field's own name, which means the original
    // has to move away.
    const bool moveOriginal = banco && local == TnLocal::Local && !copiaSegura;
    // Whatever is written into the database after the backup has begun would
    // stay behind in the old file.
    if (moveOriginal && EmUso(campo)) {
        return;
    }
    // When the field is itself a backup, gbak -backup is skipped and that file is restored
    // directly.
    if (banco && !Backup(local, prefixo)) {
        return;
    }
    PrepararAlvo(local, banco, copiaSegura);
    // Only a local database has an owner and a mode that can be copied to the new file; an empty
    // FModelo makes Restaurar leave them as gbak set them.
    FModelo = banco && local == TnLocal::Local ? campo : QString();
    Restaurar(moveOriginal);
}

// True means the caller may go on, whether there was no swap to settle or one was settled now.
// What the recovery did is put in the memo even when something is still pending.
bool TnReconstrucao::TrocaResolvida(const QString& banco) {
    const TnResultadoRecuperacao r =
        RecuperarTroca(banco, [this](const QString&, const QString&) { return FEntradas.senha; });
    for (const QString& feito : r.Feito) {
        LinhaAposVazia(feito);
    }
    if (!r.Pendente) {
        return true;
    }
    const QString texto =
        r.Erros.join(QStringLiteral("\r\n")) + QStringLiteral("\r\nNada foi alterado.");
    LinhaAposVazia(texto);
    FHost.MostrarErro(texto);
    return false;
}

// Gives false only when the count of other connections is exactly 0. A count that cannot be made
// is treated as in use, since moving a file someone is writing to would lose their changes.
bool TnReconstrucao::EmUso(const QString& banco) {
    QString texto;
    try {
        const int outras = FConexoes.OutrasConexoes(banco, FEntradas.usuario, FEntradas.senha);
        if (outras == 0) {
            return false;
        }
        texto = QStringLiteral("O banco de dados ") + banco +
                QStringLiteral(" está em uso por %1 conexão(ões). ").arg(outras);
    } catch (const TnErro& e) {
        // A file held by another engine instance gets its own advice and skips the common ending
        // below, which tells the user just to close the system.
        texto = TextoAbertoPorOutraInstancia(banco, e.Mensagem());
        if (!texto.isEmpty()) {
            LinhaAposVazia(texto);
            FHost.MostrarErro(texto);
            return true;
        }
        texto = QStringLiteral("Não foi possível conferir se o banco de dados ") + banco +
                QStringLiteral(" está em uso:\r\n") + e.Mensagem() + QStringLiteral("\r\n");
    }
    texto += QStringLiteral("O arquivo não foi movido. Feche o sistema em todas as estações e "
                            "tente novamente.");
    LinhaAposVazia(texto);
    FHost.MostrarErro(texto);
    return true;
}

bool TnReconstrucao::Backup(TnLocal local, const QString& prefixo) {
    if (local == TnLocal::Remoto) {
        // This must come before the checks below, which look for the backup and its report on this
        // machine: for srv/3050:/d/x.fdb the backup becomes x.fbk in the program's folder.
        FEstado.FGBK = NaPastaPrograma(FEstado.FGBK, prefixo);
    }
    // An older backup and its report keep their content under a free name.
    if (QFileInfo::exists(FEstado.FGBK)) {
        MoverParaNomeLivre(FEstado.FGBK);
    }
    const QString log = FEstado.FGBK + QStringLiteral(".log");
    if (QFileInfo::exists(log)) {
        MoverParaNomeLivre(log);
    }
    QString erro;
    // A local database goes straight to the plain command. A remote one tries the services manager
    // first and falls back to the same command when that gives false.
    if (local != TnLocal::Remoto || !BackupPeloServico(prefixo, log, erro)) {
        erro = RodarGbak(QStringLiteral("Gbak backup. Aguarde..."),
                         ComandoBackup(FEntradas, {}, FEstado.FGDBcp, FEstado.FGBK), log);
    }
    if (!erro.isEmpty()) {
        // The advice to name the database through its server makes sense only for a file opened
        // directly.
        const QString aberto = local == TnLocal::Local
                                   ? TextoAbertoPorOutraInstancia(FEstado.FGDBcp, erro)
                                   : QString();
        const QString texto =
            QStringLiteral("Impossível fazer backup:\r\n\r\n") + (aberto.isEmpty() ? erro : aberto);
        LinhaAposVazia(texto);
        FHost.MostrarErro(texto);
        return false;
    }
    LinhaAposVazia(QStringLiteral("Backup em ") + FEstado.FGBK);
    return true;
}

// True means the backup is whole in FGBK and erro is empty. False is no failure of the operation:
// the reason goes into the memo where an attempt was made, and the caller runs the plain command.
bool TnReconstrucao::BackupPeloServico(const QString& prefixo, const QString& log, QString& erro) {
    const qsizetype barra = prefixo.indexOf(QLatin1Char('/'));
    // The server writes into fila and this process reads from it, so both must be on one machine.
    // Of srv/3050 only srv is compared; the part after the slash goes to the folder search below.
    if (!EhEstaMaquina(barra < 0 ? prefixo : prefixo.left(barra))) {
        return false;
    }
    QString motivo;
    // The steps up to the start of the reader share motivo, so whichever stops the attempt can
    // supply the reason for the memo line.
    const std::unique_ptr<TnPastaServidor> pasta =
        PastaDoServidorFirebird(barra < 0 ? QString() : prefixo.mid(barra + 1), motivo);
    const QString fila = pasta ? pasta->CriarFila(QStringLiteral("backup.fbk"), motivo) : QString();
    std::optional<TnLeituraFila> leitura;
    if (!fila.isEmpty()) {
        leitura.emplace(fila, FEstado.FGBK, nullptr);
    }
    // The reader has to be going before gbak starts, so that what the server streams into fila is
    // taken up and carried to FGBK.
    if (leitura && leitura->Iniciar(motivo)) {
        // For srv/3050:/d/x.fdb the manager is srv/3050:service_mgr, and the cut at 9 leaves
        // /d/x.fdb, the path as the server sees it on its own disk.
        const TnComando comando =
            ComandoBackupServico(FEntradas, prefixo + QStringLiteral(":service_mgr"),
                                 FEstado.FGDBcp.mid(prefixo.size() + 1), fila, FEstado.FGBK);
        Linha(QStringLiteral("Gbak backup. Aguarde..."));
        Linha(comando.exibicao);
        const TnSaidaFerramenta saida = FExecutor.Executar(comando);
        // The console of this form is the report the command of always
        // writes with -y.
        QFile relatorio(log);
        // NewOnly refuses an existing file, so a report that is still under this name is not
        // overwritten; the attempt is dropped instead.
        if (!relatorio.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            leitura->Descartar();
            Linha(QStringLiteral("Backup pelo gerenciador de serviços do Firebird não foi "
                                 "possível (") +
                  log + QStringLiteral(": ") + relatorio.errorString() +
                  QStringLiteral("); feito pelo comando gbak de sempre."));
            return false;
        }
        {
            for (QString l : saida.texto.split(QLatin1Char('\n'))) {
                // Blanks and carriage returns at the end go, so that CR LF output is stored with
                // plain LF endings.
                while (l.endsWith(QLatin1Char(' ')) || l.endsWith(QLatin1Char('\r'))) {
                    l.chop(1);
                }
                relatorio.write(l.toLocal8Bit() + '\n');
            }
            // Closed before LerErrosLog opens the same path, or lines still in the buffer would be
            // missing from what it reads.
            relatorio.close();
        }
        erro = LerErrosLog(log);
        // A gbak that was killed leaves no "ERROR:" line, so its exit code is judged as well.
        if (erro.isEmpty()) {
            erro = FimAnormal(comando, saida.codigo);
        }
        // Concluir is asked only after gbak ended well. Both must succeed, as a clean exit does
        // not show that everything streamed has reached FGBK.
        if (erro.isEmpty() && leitura->Concluir(motivo)) {
            return true;
        }
        leitura->Descartar();
        // An error from gbak may run over several lines; the memo sentence takes the first.
        if (motivo.isEmpty()) {
            motivo = erro.section(QStringLiteral("\r\n"), 0, 0);
        }
        // The plain command writes its own report under this name, so it must be free again.
        QFile::remove(log);
    }
    Linha(QStringLiteral("Backup pelo gerenciador de serviços do Firebird não foi possível (") +
          motivo + QStringLiteral("); feito pelo comando gbak de sempre."));
    // The reason is already in the memo and must not pass for an error of the backup that follows.
    erro.clear();
    return false;
}

void TnReconstrucao::PrepararAlvo(TnLocal local, bool banco, bool copiaSegura) {
    const QString campo = FEntradas.banco;
    // Empty means that nothing has to move out of the way; a name left by an earlier run would be
    // carried into the journal.
    FAntiga.clear();
    if (local == TnLocal::Remoto) {
        // The new database is put beside the fetched backup on this machine: x.fbk gives x.fdb,
        // x.gbk gives x.gdb. The server's file is not replaced.
        FEstado.FGDBnw =
            TrocarExtensao(FEstado.FGBK, TemExtensao(FEstado.FGBK, QStringLiteral(".fbk"))
                                             ? QStringLiteral(".fdb")
                                             : QStringLiteral(".gdb"));
    } else if (!banco) {
        FEstado.FGDBnw = FEstado.FGDBcp;
    } else if (copiaSegura) {
        // A safe copy of x.fdb becomes x_1.fdb, or the next free number, and the original keeps
        // its name.
        FEstado.FGDBnw = NomeLivreDe(campo);
    } else {
        // x.fdb will be kept as xVELHO.fdb. Only the name is chosen here; the move itself waits
        // for Trocar.
        FAntiga = TrocarExtensao(campo, TemExtensao(campo, QStringLiteral(".fdb"))
                                            ? QStringLiteral("VELHO.fdb")
                                            : QStringLiteral("VELHO.gdb"));
        // An older …VELHO may be the best copy the customer has: it keeps
        // its content under a free name, and the memo says where.
        if (QFileInfo::exists(FAntiga)) {
            const QString livre = MoverParaNomeLivre(FAntiga);
            if (livre.isEmpty()) {
                // The error text is fetched straight after the failed move, before another call
                // can change errno.
                throw TnErro(TextoUltimoErroWindows());
            }
            LinhaAposVazia(QStringLiteral("Arquivo anterior movido para: ") + livre);
        }
        FEstado.FGDBnw = campo;
        // The target is the original and does exist, so going on to the test below would replace
        // the VELHO name with a numbered one.
        return;
    }
    // A file already at the target keeps its content under a free name once
    // the restored one takes its place.
    if (QFileInfo::exists(FEstado.FGDBnw)) {
        FAntiga = NomeLivreDe(FEstado.FGDBnw);
    }
}

// A half-restored file looks like a database; it goes to a name that says it
// failed. Gives the memo text, or throws.
QString TnReconstrucao::AfastarFalha(const QString& caminho, const QString& nome) {
    if (!QFileInfo::exists(caminho)) {
        return {};
    }
    // The name is built from nome, not from where the file lies, so the temporary name does not
    // show: for x.fdb the failed file becomes xFALHOU.fdb, numbered if that is taken.
    const QString falhou =
        NomeLivreDe(SemExtensao(nome) + QStringLiteral("FALHOU") + ExtensaoDe(nome));
    Mover(caminho, falhou);
    return QStringLiteral("\r\n\r\nO arquivo restaurado com falha foi movido para: ") + falhou;
}

QString TnReconstrucao::Trocar(TnDiarioTroca& diario, bool moveOriginal) {
    const QString alvo = FEstado.FGDBnw;
    const QString novo = TnDiarioTroca::CaminhoNovo(alvo);
    // A swap that cannot be made leaves the target as it was and the
    // complete new file under a free name of its own.
    const auto falhar = [&](const QString& erro, bool devolver) {
        QString texto = erro;
        try {
            if (devolver) {
                Mover(FAntiga, alvo);
            }
            const QString livre = NomeLivreDe(alvo);
            Mover(novo, livre);
            texto += QStringLiteral("\r\nO banco restaurado ficou em: ") + livre;
            // Reached only when both files lie under lasting names. If a move above throws, the
            // journal stays open and the next start can settle the swap.
            diario.Encerrar();
        } catch (const TnErro& e) {
            texto += QStringLiteral("\r\n") + e.Mensagem() +
                     QStringLiteral("\r\nA troca será concluída ao iniciar o Fendral.");
        }
        throw TnErro(texto);
    };
    QString texto;
    if (QFileInfo::exists(alvo)) {
        // Nothing has moved yet, so the old file needs no return and devolver is false.
        if (moveOriginal && EmUso(alvo)) {
            falhar(QStringLiteral("O banco de dados não foi substituído."), false);
        }
        // Written before the move: if the program dies in between, the journal already tells that
        // the old file may be at FAntiga.
        diario.Registrar(TnEtapaTroca::AntigaGuardada);
        try {
            Mover(alvo, FAntiga);
        } catch (const TnErro& e) {
            falhar(e.Mensagem(), false);
        }
        // The text also serves as a mark that the old file was moved; the last move below tests
        // it.
        texto = (moveOriginal ? QStringLiteral("Arquivo original em:")
                              : QStringLiteral("Arquivo anterior movido para: ")) +
                FAntiga;
    }
    diario.Registrar(TnEtapaTroca::Trocada);
    try {
        Mover(novo, alvo);
    } catch (const TnErro& e) {
        // An empty text means the target was free from the start, so there is nothing to put back.
        falhar(e.Mensagem(), !texto.isEmpty());
    }
    // Syncing the folder makes the renames themselves durable before the caller closes the
    // journal.
    SincronizarNoDisco(QFileInfo(alvo).path());
    return texto;
}

void TnReconstrucao::Restaurar(bool moveOriginal) {
    const QString alvo = FEstado.FGDBnw;
    // Executar has settled the field's own name. Another target, such as that of a backup or a
    // safe copy, can have an unfinished swap of its own.
    if (alvo != FEntradas.banco && !TrocaResolvida(alvo)) {
        return;
    }
    const QString novo = TnDiarioTroca::CaminhoNovo(alvo);
    // Named after the target, not the temporary file, so the user finds x.fdb.log beside x.fdb.
    const QString log = alvo + QStringLiteral(".log");
    if (QFileInfo::exists(log)) {
        MoverParaNomeLivre(log);
    }
    // A file under the temporary name that no journal knows of is not ours.
    if (QFileInfo::exists(novo)) {
        const QString texto =
            QStringLiteral("O arquivo ") + novo + QStringLiteral(" já existe; nada foi alterado.");
        LinhaAposVazia(texto);
        FHost.MostrarErro(texto);
        return;
    }
    TnDiarioTroca diario(
        TnDadosTroca{QStringLiteral("Fendral"), alvo, novo, FAntiga, false, {}, FEntradas.usuario});
    // Recorded before gbak creates the file, so that a run killed during the restore leaves a
    // journal that knows whose file it is.
    diario.Registrar(TnEtapaTroca::Gravando);
    Linha(QString());
    QString erro;
    try {
        erro = RodarGbak(QStringLiteral("Gbak restaurar. Aguarde..."),
                         ComandoRestauracao(FEntradas, FEstado.FGBK, novo, false, log), log);
    } catch (const TnErro& e) {
        // gbak did not even start; the target was never touched.
        QString texto = e.Mensagem();
        try {
            texto += AfastarFalha(novo, alvo);
            // Skipped when the move above throws, so the journal goes on naming the file that is
            // still in place.
            diario.Encerrar();
        } catch (const TnErro& e2) {
            texto += QStringLiteral("\r\n") + e2.Mensagem();
        }
        throw TnErro(texto);
    }
    QString motivo;
    // A silent gbak is not yet proof of a whole database. The file is examined only when no error
    // is known, and a bad result joins the same failure path as gbak's own errors.
    if (erro.isEmpty() && !ArquivoBaseCompleto(novo, &motivo)) {
        erro = QStringLiteral("O gbak terminou, mas ") + motivo + QLatin1Char('.');
    }
    if (!erro.isEmpty()) {
        QString texto = QStringLiteral("Impossível recuperar:\r\n\r\n") + erro;
        try {
            texto += AfastarFalha(novo, alvo);
            diario.Encerrar();
        } catch (const TnErro& e) {
            texto += QStringLiteral("\r\n\r\nNão foi possível tirar do lugar o arquivo "
                                    "restaurado com falha ") +
                     novo + QStringLiteral(": ") + e.Mensagem();
        }
        if (QFileInfo::exists(alvo)) {
            texto += QStringLiteral("\r\nO banco original continua em: ") + alvo;
        }
        LinhaAposVazia(texto);
        Linha(QStringLiteral(" fim ") + Agora());
        FHost.MostrarErro(texto);
        return;
    }
    // gbak made the file as whoever runs this tool; the server, running as
    // its own user, must open it as it opened the old one.
    if (!FModelo.isEmpty()) {
        // Done under the temporary name, so the database does not appear at the target with an
        // owner or mode that keeps the server out.
        CopiarDonoEModo(FModelo, novo);
    }
    // The content must be on disk before the journal calls the file validated; otherwise a power
    // cut could leave a journal that vouches for a file with missing pages.
    SincronizarNoDisco(novo);
    diario.Registrar(TnEtapaTroca::Validada);
    const QString guardada = Trocar(diario, moveOriginal);
    // A failed swap leaves Trocar by an exception and does not get here; falhar has by then closed
    // the journal or left it open on purpose.
    diario.Encerrar();
    // Empty when no file stood at the target.
    if (!guardada.isEmpty()) {
        LinhaAposVazia(guardada);
    }
    const QString texto = QStringLiteral("Banco de dados reconstruido em: ") + alvo;
    LinhaAposVazia(texto);
    Linha(QStringLiteral(" fim ") + Agora());
    FHost.Informar(texto);
}

} // namespace tn::fendral
