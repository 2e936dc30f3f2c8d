// The main window's button "&Agendar tarefa": registers the saved
// job as a daily unattended run in the system's scheduler, or edits or
// recreates the one that is there.

#include "shared/programa/TnErro.h"
#include "shared/tempo/TnRelogio.h"
#include "tornivo/core/inicio/ParametrosTarefa.h"
#include "tornivo/gui/Tarefas.h"
#include "tornivo/gui/TnDialogos.h"
#include "tornivo/gui/TnfrmBackup.h"

#include <QCheckBox>
#include <QDate>
#include <QFileInfo>
#include <QTime>

#include <cstdint>

namespace tn::tornivo {

namespace {

// Unsaved settings never reach the scheduler; a settings file that was
// never written counts as unsaved, since the run at night could not read it.
bool Salvo(const TnfrmBackup& janela) {
    return !janela.FChanged() && QFileInfo(janela.FNomeArquivo()).isFile();
}

QString TextoExiste(const QString& nome, const char* pergunta) {
    return QStringLiteral("O agendamento \"") + nome + QStringLiteral("\" já existe.\r\n") +
           QString::fromUtf8(pergunta);
}

} // namespace

void TnfrmBackup::ButtonAgendarClick() {
    try {
        if (!Salvo(*this)) {
            Dialogos().Mensagem(this, QString(),
                                QStringLiteral("É necessário Salvar antes de agendar."));
            PerguntarGravacao();
            if (!Salvo(*this)) {
                return;
            }
        }
        const QString nome = NomeTarefa(FNomeArquivo());
        if (TarefaExiste(nome)) {
            switch (Dialogos().PerguntarSimNaoCancelar(this, QString(),
                                                       TextoExiste(nome, "Dejeja altear?"))) {
            case TnResposta::Sim:
                EditarTarefa(nome, Dialogos(), this);
                return;
            case TnResposta::Nao:
                if (!Dialogos().Confirmar(this, QString(), TextoExiste(nome, "Dejeja Recriar?"))) {
                    return;
                }
                ExcluirTarefa(nome);
                break;
            case TnResposta::Cancelar:
                return;
            }
        }
        const QString programa = ProgramaAgendado();
        const std::uint8_t todoDia[6] = {1, 0, 0, 0, 0, 0};
        AgendarTarefa(nome, QFileInfo(programa).absolutePath() + QLatin1Char('/'), programa,
                      ParametrosTarefa(FNomeArquivo(), CheckBoxRestore->isChecked()),
                      QStringLiteral("backup mirvane"),
                      QDateTime(TnRelogio::Agora().date(), QTime(12, 10)), GatilhoDiario, todoDia,
                      true, ArquivoLogTarefa(FNomeArquivo()), Dialogos(), this);
    } catch (const TnErro& e) {
        MostrarErro(e.Mensagem());
    }
}

} // namespace tn::tornivo
