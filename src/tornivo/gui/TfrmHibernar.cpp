/*
 * Asks whether to hibernate while a one-second timer counts down in a label. The label's text is
 * the only counter: each tick reads it, lowers it and writes it back. Both buttons and the end of
 * the count finish through the dialog's accept or reject, and so through done, where the timer
 * stops.
 */
#include "tornivo/gui/TfrmHibernar.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace tn::tornivo {

TfrmHibernar::TfrmHibernar(QWidget* pai, int segundos) : QDialog(pai) {
    setObjectName(QStringLiteral("frmHibernar"));
    setWindowTitle(QStringLiteral("Tornivo"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setFixedSize(318, 170);

    Label1 = new QLabel(QStringLiteral("Hibernar em?"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(32, 37);
    Label1->adjustSize();

    LabelEm = new QLabel(QString::number(segundos), this);
    LabelEm->setObjectName(QStringLiteral("LabelEm"));
    LabelEm->setGeometry(23, 77, 298, 37);
    LabelEm->setAlignment(Qt::AlignCenter);
    QFont grande = LabelEm->font();
    grande.setPixelSize(32);
    LabelEm->setFont(grande);

    // "Não" comes first in the tab order so that it has the focus: an Enter
    // pressed out of habit must not put the machine to sleep.
    ButtonNao = new QPushButton(QStringLiteral("Não"), this);
    ButtonNao->setObjectName(QStringLiteral("ButtonNao"));
    ButtonNao->setGeometry(189, 144, 75, 25);
    ButtonSim = new QPushButton(QStringLiteral("Sim"), this);
    ButtonSim->setObjectName(QStringLiteral("ButtonSim"));
    ButtonSim->setGeometry(61, 144, 75, 25);
    // The buttons stand with "Sim" on the left, so the tab order is set apart from their
    // positions.
    setTabOrder(ButtonNao, ButtonSim);
    ButtonNao->setDefault(true);
    ButtonNao->setFocus();
    connect(ButtonSim, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonNao, &QPushButton::clicked, this, &QDialog::reject);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmHibernar::Timer1Timer);
    Timer1->start();
}

void TfrmHibernar::Timer1Timer() {
    // Starting from 30, the thirtieth tick writes 0 and accepts. A start of 0 or less accepts on
    // the first tick.
    LabelEm->setText(QString::number(LabelEm->text().toInt() - 1));
    if (LabelEm->text().toInt() <= 0) {
        // Goes through the button so that the timeout takes the same path as a user's "Sim".
        ButtonSim->click();
    }
}

void TfrmHibernar::done(int resultado) {
    // Otherwise a later tick could still press "Sim" on a dialog that was already refused.
    Timer1->stop();
    QDialog::done(resultado);
}

} // namespace tn::tornivo
