#include "tornivo/gui/TnHostJanela.h"

#include "tornivo/gui/TnDialogos.h"
#include "tornivo/gui/TnVinculo.h"
#include "tornivo/gui/TnfrmBackup.h"

#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QThread>

namespace tn {

void TnHostJanela::NaJanela(const std::function<void()>& f) {
    if (QThread::currentThread() == FJanela.thread()) {
        f();
    } else {
        QMetaObject::invokeMethod(&FJanela, f, Qt::BlockingQueuedConnection);
    }
}

void TnHostJanela::Status(const QString& texto) {
    NaJanela([&] { FJanela.Label7->setText(texto); });
}

void TnHostJanela::Progresso(qint64 posicao, qint64 maximo) {
    NaJanela([&] {
        QProgressBar* barra = FJanela.ProgressBarTornivo;
        if (maximo <= 0) {
            barra->setRange(0, 100);
            barra->setValue(0);
            return;
        }
        // The bar counts in int; large byte counts are scaled to per mille.
        barra->setRange(0, 1000);
        barra->setValue(static_cast<int>(std::clamp<qint64>(posicao, 0, maximo) * 1000 / maximo));
    });
}

void TnHostJanela::Mensagem(const QString& texto) {
    NaJanela([&] { FJanela.Dialogos().Mensagem(&FJanela, QString(), texto); });
}

bool TnHostJanela::Pergunta(const QString& texto, const QString& titulo) {
    bool sim = false;
    NaJanela([&] { sim = FJanela.Dialogos().Confirmar(&FJanela, titulo, texto); });
    return sim;
}

bool TnHostJanela::ContagemRegressiva(int segundos) {
    bool sim = false;
    NaJanela([&] {
        // The person who may refuse must see it, over whatever they use.
        FJanela.raise();
        FJanela.activateWindow();
        sim = FJanela.Dialogos().ConfirmarHibernacao(&FJanela, segundos);
    });
    return sim;
}

void TnHostJanela::CampoAlterado(const QString& campo, const QString& valor) {
    NaJanela([&] {
        if (QWidget* w = FJanela.findChild<QWidget*>(campo)) {
            DefinirTextoDoControle(w, valor);
        }
    });
}

} // namespace tn
