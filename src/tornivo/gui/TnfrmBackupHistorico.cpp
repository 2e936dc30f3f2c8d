// The job's history in the main window: the last run on the status line at
// start, the warning of a schedule gone quiet, and the "Histórico" window.
#include "shared/programa/TnErro.h"
#include "shared/tempo/TnRelogio.h"
#include "tornivo/core/historico/ResumoHistorico.h"
#include "tornivo/core/historico/TnHistorico.h"
#include "tornivo/core/inicio/ParametrosTarefa.h"
#include "tornivo/gui/LogGui.h"
#include "tornivo/gui/Tarefas.h"
#include "tornivo/gui/TnfrmBackup.h"
#include "tornivo/gui/TnfrmHistorico.h"

#include <QFileInfo>
#include <QLabel>

namespace tn::tornivo {

namespace {

QList<TnRegistroExecucao> LerHistorico(const QString& arquivo) {
    if (arquivo.isEmpty() || !QFileInfo::exists(arquivo)) {
        return {};
    }
    try {
        return TnHistorico::DoTrabalho(arquivo).Ler();
    } catch (const TnErro& e) {
        qCWarning(LogGui).noquote() << e.Mensagem();
        return {};
    }
}

} // namespace

void TnfrmBackup::MostrarHistorico() {
    const QList<TnRegistroExecucao> registros = LerHistorico(FArquivo);
    if (const QString ultimo = TextoUltimoBackup(registros); !ultimo.isEmpty()) {
        Label7->setText(ultimo);
    }
    QString atraso;
    // Only a job that has run is asked about its schedule.
    if (!registros.isEmpty()) {
        try {
            if (const auto tarefa = LocalizarTarefa(NomeTarefa(FArquivo))) {
                atraso = AvisoAgendaAtrasada(*tarefa, registros, TnRelogio::Agora());
            }
        } catch (const TnErro& e) {
            qCWarning(LogGui).noquote() << "o agendador não pôde ser lido:" << e.Mensagem();
        }
    }
    LabelAtraso->setText(atraso);
    LabelAtraso->setVisible(!atraso.isEmpty());
}

void TnfrmBackup::ButtonHistoricoClick() {
    TnfrmHistorico janela(LerHistorico(FArquivo), this);
    janela.exec();
}

} // namespace tn::tornivo
