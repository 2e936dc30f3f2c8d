#include "tornivo/gui/TnHostJanela.h"

#include "tornivo/gui/TnDialogos.h"
#include "tornivo/gui/TnfrmBackup.h"
#include "tornivo/gui/Vinculo.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>

namespace tn::tornivo {

TnHostJanela::TnHostJanela(TnfrmBackup& janela) : TnNaJanela(janela), FJanela(janela) {}

void TnHostJanela::Status(const QString& texto) {
    // A text the line already shows costs the run no wait for the window.
    if (texto == FUltimoStatus) {
        return;
    }
    FUltimoStatus = texto;
    NaJanela([&] { FJanela.Label7->setText(texto); });
}

void TnHostJanela::Progresso(qint64 posicao, qint64 maximo) {
    // The bar counts in int; large byte counts are scaled to per mille.
    const int valor =
        maximo <= 0 ? -1 : static_cast<int>(std::clamp<qint64>(posicao, 0, maximo) * 1000 / maximo);
    if (valor == FUltimoProgresso) {
        return;
    }
    FUltimoProgresso = valor;
    NaJanela([&] {
        QProgressBar* barra = FJanela.ProgressBarTornivo;
        if (valor < 0) {
            // Hidden at the end of the work; its place stays, so the
            // buttons beside it do not move.
            QSizePolicy politica = barra->sizePolicy();
            politica.setRetainSizeWhenHidden(true);
            barra->setSizePolicy(politica);
            barra->setRange(0, 100);
            barra->setValue(0);
            barra->hide();
            return;
        }
        barra->setRange(0, 1000);
        barra->setValue(valor);
        barra->show();
    });
}

void TnHostJanela::Etapa(int numero, int total, const QString& nome) {
    const QString texto =
        numero <= 0 ? QString()
                    : QStringLiteral("Etapa %1 de %2: %3").arg(numero).arg(total).arg(nome);
    NaJanela([&] { FJanela.LabelEtapa->setText(texto); });
}

void TnHostJanela::Mensagem(const QString& texto) {
    NaJanela([&] { FJanela.Dialogos().Mensagem(&FJanela, QString(), texto); });
}

bool TnHostJanela::Pergunta(const QString& texto, const QString& titulo) {
    return NaJanela([&] {
        // The run's questions carry the window's caption.
        return FJanela.Dialogos().Confirmar(
            &FJanela, titulo.isEmpty() ? FJanela.windowTitle() : titulo, texto);
    });
}

bool TnHostJanela::ContagemRegressiva(int segundos) {
    return NaJanela([&] {
        // The person who may refuse must see it, over whatever they use.
        FJanela.raise();
        FJanela.activateWindow();
        return FJanela.Dialogos().ConfirmarHibernacao(&FJanela, segundos);
    });
}

void TnHostJanela::CampoAlterado(const QString& campo, const QString& valor) {
    NaJanela([&] { FJanela.CampoDaExecucao(campo, valor); });
}

void TnHostJanela::InicioExecucao() {
    FUltimoStatus.clear();
    FUltimoProgresso = -2;
}

} // namespace tn::tornivo
