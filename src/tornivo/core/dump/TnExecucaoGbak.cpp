/*
 * Runs Firebird tool command lines for one row and turns their console output into an exit code
 * plus a text fit to be shown. Backup and Restore try the services manager first when ServeAqui
 * accepts the row; that attempt calls back into RodarComRelatorio, and a refusal goes on to Rodar
 * with the plain command. Both runners empty FLog before they start, so TextoSaida speaks of the
 * latest run and has to be asked before another one. RodarAteOFim stands apart: it neither touches
 * FLog nor listens to the cancel token.
 */
#include "tornivo/core/dump/TnExecucaoGbak.h"

#include "shared/arquivo/OperacoesArquivo.h"
#include "shared/processo/ExecutarComando.h"
#include "shared/programa/TnErro.h"
#include "shared/texto/Texto.h"
#include "tornivo/core/dump/ComandosGbak.h"
#include "tornivo/core/dump/LogDump.h"
#include "tornivo/core/dump/TnServicoGbak.h"

#include <QFile>
#include <QFileInfo>

namespace tn::tornivo {

int TnExecucaoGbak::Rodar(const TnComando& comando) {
    FLog.clear();
    qCDebug(LogDump).noquote() << "executando:" << comando.TextoExibicao();
    const int codigo = ExecutarComando(
        comando,
        [this](const QString& linha, bool&) {
            // Empty lines are dropped, so output made of nothing else leaves FLog empty and
            // TextoSaida goes on to the report file.
            if (!linha.isEmpty()) {
                AdicionarTexto(FLog, linha, TnRelatorioErros::Separador());
                FContexto.LinhaSaidaGbak(linha);
            }
        },
        FContexto.Cancelamento().Sinal());
    qCDebug(LogDump).noquote() << comando.programa << "terminou com o código" << codigo;
    return codigo;
}

int TnExecucaoGbak::RodarComRelatorio(const TnComando& comando, const QString& log) {
    FLog.clear();
    qCDebug(LogDump).noquote() << "executando:" << comando.TextoExibicao();
    QFile relatorio(log);
    // A report of its own, as gbak makes its -y file: never an old one
    // reached through a link.
    QFile::remove(log);
    // NewOnly makes the open fail when something still stands under this name after the remove. A
    // failed open is only logged: gbak runs all the same, its lines are discarded, and the exit
    // code alone tells the outcome.
    const bool aberto = relatorio.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    if (!aberto) {
        qCWarning(LogDump).noquote()
            << "o relatório" << log << "não pôde ser criado:" << relatorio.errorString();
    }
    const int codigo = ExecutarComando(
        comando,
        [&relatorio, aberto](const QString& linha, bool&) {
            if (aberto) {
                // The services manager ends each line with a blank the
                // report file of the command of always does not have.
                QString l = linha;
                // "gbak:done  " becomes "gbak:done", and a line of blanks becomes an empty line,
                // which is kept here, unlike in Rodar.
                while (l.endsWith(QLatin1Char(' '))) {
                    l.chop(1);
                }
                relatorio.write(l.toLocal8Bit() + '\n');
            }
        },
        FContexto.Cancelamento().Sinal());
    qCDebug(LogDump).noquote() << comando.programa << "terminou com o código" << codigo;
    return codigo;
}

int TnExecucaoGbak::Backup(const TnDadosBase& base, const TnArquivosDump& arquivos,
                           const TnLoginFirebird& login) {
    if (TnServicoGbak::ServeAqui(base)) {
        const TnTentativaServico t = TnServicoGbak::Backup(*this, base, arquivos, login);
        // An attempt that worked, or was cancelled while gbak ran, is not refused and its code is
        // final; a cancel therefore does not start a second gbak.
        if (!t.Recusada) {
            return t.Codigo;
        }
        Recusado(QStringLiteral("Backup"), base, t.Motivo);
    }
    // TnServicoGbak::Backup deletes its own report before it refuses a failed run, which leaves
    // the log's name free for this one.
    return Rodar(ComandoBackup(base, arquivos, login));
}

int TnExecucaoGbak::Restore(const TnDadosBase& base, const QString& dump, const QString& log,
                            const TnLoginFirebird& login) {
    if (TnServicoGbak::ServeAqui(base)) {
        const TnTentativaServico t = TnServicoGbak::Restore(*this, base, dump, log, login);
        if (!t.Recusada) {
            return t.Codigo;
        }
        Recusado(QStringLiteral("Restore"), base, t.Motivo);
    }
    return Rodar(ComandoRestore(base, dump, log, login));
}

void TnExecucaoGbak::Recusado(const QString& passo, const TnDadosBase& base,
                              const QString& motivo) {
    const QString linha = passo + QStringLiteral(" de ") + base.AsText(false) +
                          QStringLiteral(" pelo gerenciador de serviços do Firebird não foi "
                                         "possível (") +
                          motivo + QStringLiteral("); feito pelo comando gbak de sempre.");
    qCInfo(LogDump).noquote() << linha;
    // The row's outcome is the fallback's: a fallback that did the work is
    // no error of the run.
    FContexto.Nota(linha);
}

// No cancel token is passed, so the tool runs to its end even when the user has already cancelled.
// The text goes to the caller's saida, and what an earlier gbak left in FLog stays available.
int TnExecucaoGbak::RodarAteOFim(const TnComando& comando, QString& saida) {
    saida.clear();
    qCDebug(LogDump).noquote() << "executando até o fim:" << comando.TextoExibicao();
    const int codigo = ExecutarComando(comando, [&saida](const QString& linha, bool&) {
        if (!linha.isEmpty()) {
            AdicionarTexto(saida, linha, TnRelatorioErros::Separador());
        }
    });
    qCDebug(LogDump).noquote() << comando.programa << "terminou com o código" << codigo;
    return codigo;
}

QString TnExecucaoGbak::TextoSaida(int codigo, const QString& log) const {
    if (!FLog.isEmpty()) {
        return FLog;
    }
    // A tool that never started wrote no report, so a file under that name is not read as its own.
    // A missing or unreadable report, or one without error lines, ends in the fixed text below.
    if (codigo != TnCodigoNaoIniciou && QFileInfo::exists(log)) {
        try {
            const QString erros = LerErrosLog(log);
            if (!erros.isEmpty()) {
                return erros;
            }
        } catch (const TnErro& e) {
            // An unreadable report leaves only the fixed text.
            qCWarning(LogDump).noquote()
                << "o relatório" << log << "não pôde ser lido:" << e.Mensagem();
        }
    }
    return QStringLiteral("gbak.exe não Encontrado.");
}

void TnExecucaoGbak::FalhaCancelado(const QString& aviso) {
    throw TnErro(QStringLiteral("Backup do Firebird cancelado pelo usuário.") + aviso);
}

} // namespace tn::tornivo
