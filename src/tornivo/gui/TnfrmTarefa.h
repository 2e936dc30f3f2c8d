#pragma once
// The editor of a scheduled run: the time of day and the days of the week
// it runs, its comment, who it runs as, and (read only) the very command the
// scheduler will start, so the administrator can check it or run it by hand.

#include "shared/platform/TnAgendador.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

namespace tn::tornivo {

class TnfrmTarefa : public QDialog {
    Q_OBJECT
public:
    explicit TnfrmTarefa(const TnTarefaAgendada& tarefa, QWidget* pai = nullptr);

    // The job with the time, days and comment as they are in the dialog.
    TnTarefaAgendada Tarefa() const;

    QTimeEdit* TimeEditHorario;
    // Sunday first, as the days are numbered.
    std::array<QCheckBox*, 7> CheckBoxDias;
    QLineEdit* EditComentario;
    QLabel* LabelUsuario;
    QPlainTextEdit* MemoComando;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancelar;

private:
    void DiasAlterados();

    TnTarefaAgendada FTarefa;
};

} // namespace tn::tornivo
