#pragma once
// The countdown before the machine hibernates at the end of a run: a small
// always-on-top window over the main window that counts down the seconds
// left. "Não" (which has the focus, so Enter refuses) and the close box keep
// the machine running; "Sim", or the count reaching 0 with nobody there,
// closes it as accepted.

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

namespace tn::tornivo {

class TfrmHibernar : public QDialog {
    Q_OBJECT
public:
    explicit TfrmHibernar(QWidget* pai = nullptr, int segundos = 30);

    QLabel* Label1;
    // Its text is the counter itself: the seconds left.
    QLabel* LabelEm;
    QPushButton* ButtonSim;
    QPushButton* ButtonNao;
    // Fires every second from the start; tests may stop it and tick by hand.
    QTimer* Timer1;

public slots:
    // One second has passed: one less on the counter; at 0 it is "Sim".
    void Timer1Timer();

protected:
    void done(int resultado) override;
};

} // namespace tn::tornivo
