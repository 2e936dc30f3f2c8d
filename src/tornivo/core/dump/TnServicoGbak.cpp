/*
 * Dumps and restores through the services manager of this machine, where the server and not gbak
 * opens the backup file, so the data passes through a folder of the server. Backup drains a queue
 * there into the dump while gbak runs; Restore first copies the dump in and has the server read
 * the copy. Both answer with either a final exit code or a refusal with its reason, which sends
 * TnExecucaoGbak to the plain command. That command uses the same names, so a failed run's
 * leftovers are removed before the refusal.
 */
#include "tornivo/core/dump/TnServicoGbak.h"

#include "shared/arquivo/OperacoesArquivo.h"
#include "shared/firebird/PastaServidorFirebird.h"
#include "shared/platform/ServidorLocal.h"
#include "shared/processo/ExecutarComando.h"
#include "shared/programa/TnErro.h"
#include "tornivo/core/dump/ComandosGbak.h"
#include "tornivo/core/dump/LogDump.h"
#include "tornivo/core/dump/TnExecucaoGbak.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tn::tornivo {

namespace {

// The first reason gbak gave, for the run's report.
QString PrimeiroErro(const QString& log) {
    QString erros;
    try {
        erros = LerErrosLog(log);
    } catch (const TnErro&) {
    }
    // Cut at the first CR LF: "ERROR:a\r\nERROR:b" gives "ERROR:a". An unreadable report counts as
    // an empty one and gets the fixed phrase, so the reason is never blank.
    const QString primeira = erros.section(QStringLiteral("\r\n"), 0, 0).trimmed();
    return primeira.isEmpty() ? QStringLiteral("o gbak terminou com erro") : primeira;
}

// Calls aoCancelar once when the token is set, until the object ends.
class TnVigiaCancelamento {
public:
    TnVigiaCancelamento(const std::atomic<bool>* token, std::function<void()> aoCancelar)
        : FToken(token), FAoCancelar(std::move(aoCancelar)), FLinha([this] { Vigiar(); }) {}
    // The flag changes under the lock, so the thread cannot miss it between its test and its wait.
    // After the join aoCancelar is no longer running, which matters because it may refer to the
    // caller's locals.
    ~TnVigiaCancelamento() {
        {
            const std::lock_guard<std::mutex> trava(FMutex);
            FFim = true;
        }
        FSinal.notify_all();
        FLinha.join();
    }
    TnVigiaCancelamento(const TnVigiaCancelamento&) = delete;
    TnVigiaCancelamento& operator=(const TnVigiaCancelamento&) = delete;

private:
    void Vigiar() {
        std::unique_lock<std::mutex> trava(FMutex);
        // Setting the token wakes nobody, so it is looked at about every 50 ms; the signal only
        // shortens the wait at the end. The thread returns after the call, so aoCancelar runs at
        // most once.
        while (!FFim) {
            if (FToken->load()) {
                FAoCancelar();
                return;
            }
            FSinal.wait_for(trava, std::chrono::milliseconds(50));
        }
    }

    const std::atomic<bool>* FToken;
    std::function<void()> FAoCancelar;
    std::mutex FMutex;
    std::condition_variable FSinal;
    bool FFim = false;
    // Declared last because members are built in this order: the thread starts at once and uses
    // the mutex, signal and flag above.
    std::thread FLinha;
};

TnTentativaServico Recusa(const QString& motivo) {
    TnTentativaServico t;
    t.Recusada = true;
    t.Motivo = motivo;
    return t;
}

} // namespace

bool TnServicoGbak::ServeAqui(const TnDadosBase& base) {
    // A row without a server name is turned down before the machine is compared.
    return !base.EditServidor.trimmed().isEmpty() && EhEstaMaquina(base.EditServidor);
}

TnTentativaServico TnServicoGbak::Backup(TnExecucaoGbak& execucao, const TnDadosBase& base,
                                         const TnArquivosDump& arquivos,
                                         const TnLoginFirebird& login) {
    QString motivo;
    const std::unique_ptr<TnPastaServidor> pasta = PastaDoServidorFirebird(base.EditPorta, motivo);
    if (!pasta) {
        return Recusa(motivo);
    }
    const QString fila = pasta->CriarFila(QStringLiteral("dump.fbk"), motivo);
    if (fila.isEmpty()) {
        return Recusa(motivo);
    }
    const std::atomic<bool>* cancelar = execucao.Contexto().Cancelamento().Sinal();
    TnLeituraFila leitura(fila, arquivos.Dump, cancelar);
    // Reading starts before gbak does, so the queue is emptied while the server fills it.
    if (!leitura.Iniciar(motivo)) {
        return Recusa(motivo);
    }
    TnTentativaServico t;
    t.Codigo = execucao.RodarComRelatorio(ComandoBackupServico(base, fila, login), arquivos.Log);
    if (execucao.Cancelado()) {
        // The partial dump goes, but this is no refusal: a refusal would start the plain gbak
        // after the user cancelled.
        leitura.Descartar();
        return t;
    }
    // Both gbak and the reader must succeed. When only the reader fails, motivo keeps its reason;
    // when gbak fails, the report's first error replaces it.
    if (t.Codigo == 0 && leitura.Concluir(motivo)) {
        qCDebug(LogDump).noquote() << "dump pelo gerenciador de serviços:" << leitura.Bytes()
                                   << "bytes em" << arquivos.Dump;
        return t;
    }
    leitura.Descartar();
    if (t.Codigo != 0) {
        motivo = PrimeiroErro(arquivos.Log);
    }
    QFile::remove(arquivos.Log);
    return Recusa(motivo);
}

TnTentativaServico TnServicoGbak::Restore(TnExecucaoGbak& execucao, const TnDadosBase& base,
                                          const QString& dump, const QString& log,
                                          const TnLoginFirebird& login) {
    QString motivo;
    const std::unique_ptr<TnPastaServidor> pasta = PastaDoServidorFirebird(base.EditPorta, motivo);
    if (!pasta) {
        return Recusa(motivo);
    }
    const std::atomic<bool>* cancelar = execucao.Contexto().Cancelamento().Sinal();
    TnTentativaServico t;
    const QString copia = pasta->Copiar(dump, QStringLiteral("restore.fbk"), cancelar, motivo);
    // Asked before copia is looked at, since a cancelled copy taken for a failed one would start
    // the plain command.
    if (execucao.Cancelado()) {
        t.Codigo = TnCodigoCancelado;
        return t;
    }
    if (copia.isEmpty()) {
        return Recusa(motivo);
    }
    // Only a path of this machine can be seen; an alias is the server's.
    const QFileInfo alvo(base.EditBase);
    // Noted before gbak runs, because only a file that was not there may be deleted after a
    // failure. An absent /dados/a.fdb gives true; an alias such as vendas is not absolute and
    // gives false.
    const bool deste = alvo.isAbsolute() && !alvo.exists() && !alvo.isSymLink();
    {
        // The server stops at the first read past the end of its copy.
        TnVigiaCancelamento vigia(cancelar, [&pasta, &copia] { pasta->Esvaziar(copia); });
        t.Codigo = execucao.RodarComRelatorio(ComandoRestoreServico(base, copia, login), log);
    }
    // After a cancel a partly written database is left to the caller; Desfazer in
    // TnRestoreAoFinalizar deletes it.
    if (t.Codigo == 0 || execucao.Cancelado()) {
        return t;
    }
    motivo = PrimeiroErro(log);
    if (deste && (QFileInfo::exists(base.EditBase) || QFileInfo(base.EditBase).isSymLink())) {
        try {
            // The plain gbak needs this name free. A failed deletion is only logged, and the
            // outcome of that run then decides.
            ApagarComEspera(base.EditBase);
        } catch (const TnErro& e) {
            qCWarning(LogDump).noquote() << "o restore pelo gerenciador de serviços deixou"
                                         << base.EditBase << ":" << e.Mensagem();
        }
    }
    // Deleted only after PrimeiroErro has read it, so that the next run can create its own report.
    QFile::remove(log);
    return Recusa(motivo);
}

} // namespace tn::tornivo
