#include "tornivo/core/dump/TnExecucaoGbak.h"

#include "shared/arquivo/OperacoesArquivo.h"
#include "shared/processo/ExecutarComando.h"
#include "shared/programa/TnErro.h"
#include "shared/texto/Texto.h"
#include "tornivo/core/dump/LogDump.h"

#include <QFileInfo>

namespace tn::tornivo {

int TnExecucaoGbak::Rodar(const TnComando& comando) {
    FLog.clear();
    qCDebug(LogDump).noquote() << "executando:" << comando.TextoExibicao();
    const int codigo = ExecutarComando(
        comando,
        [this](const QString& linha, bool&) {
            if (!linha.isEmpty()) {
                AdicionarTexto(FLog, linha, TnRelatorioErros::Separador());
                FContexto.LinhaSaidaGbak(linha);
            }
        },
        FContexto.Cancelamento().Sinal());
    qCDebug(LogDump).noquote() << comando.programa << "terminou com o código" << codigo;
    return codigo;
}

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
