/*
 * Edits a copy of a scheduled task in a dialog. The constructor fills the controls from the task,
 * and Tarefa builds a new task from that copy and the controls' present state. Nothing here writes
 * to the scheduler: the caller reads Tarefa once the dialog is accepted. DiasAlterados runs on
 * each change of a day and keeps OK disabled while no day is ticked.
 */
#include "tornivo/gui/TnfrmTarefa.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace tn::tornivo {

namespace {
// The index is the bit number in Dias: "Dom" is bit 0 and "Sáb" bit 6. The names are read as UTF-8
// because of the accent.
const char* const NomesDias[] = {"Dom", "Seg", "Ter", "Qua", "Qui", "Sex", "Sáb"};
}

// FTarefa keeps the whole task, so the fields that have no control here come back unchanged from
// Tarefa.
TnfrmTarefa::TnfrmTarefa(const TnTarefaAgendada& tarefa, QWidget* pai)
    : QDialog(pai), FTarefa(tarefa) {
    setObjectName(QStringLiteral("frmTarefa"));
    setWindowTitle(QStringLiteral("Agendamento: %1").arg(tarefa.Nome));

    auto* formulario = new QFormLayout;
    auto* nome = new QLabel(tarefa.Nome, this);
    nome->setObjectName(QStringLiteral("LabelNome"));
    formulario->addRow(QStringLiteral("Tarefa:"), nome);

    TimeEditHorario = new QTimeEdit(QTime(tarefa.Hora, tarefa.Minuto), this);
    TimeEditHorario->setObjectName(QStringLiteral("TimeEditHorario"));
    TimeEditHorario->setDisplayFormat(QStringLiteral("HH:mm"));
    formulario->addRow(QStringLiteral("&Horário:"), TimeEditHorario);

    auto* dias = new QHBoxLayout;
    for (int d = 0; d < 7; ++d) {
        QCheckBox* c = new QCheckBox(QString::fromUtf8(NomesDias[d]), this);
        c->setObjectName(QStringLiteral("CheckBoxDia%1").arg(d));
        // Bit d of the mask ticks box d: a mask of 62 (binary 0111110) ticks "Seg" to "Sex" and
        // leaves "Dom" and "Sáb" clear.
        c->setChecked((tarefa.Dias & (1u << d)) != 0);
        // Connected after the initial tick on purpose: DiasAlterados reads all seven boxes and
        // ButtonOk, which do not all exist yet at this point.
        connect(c, &QCheckBox::toggled, this, &TnfrmTarefa::DiasAlterados);
        dias->addWidget(c);
        CheckBoxDias[static_cast<size_t>(d)] = c;
    }
    formulario->addRow(QStringLiteral("Dias:"), dias);

    EditComentario = new QLineEdit(tarefa.Comentario, this);
    EditComentario->setObjectName(QStringLiteral("EditComentario"));
    formulario->addRow(QStringLiteral("&Comentário:"), EditComentario);

    const QString usuario = UsuarioAtual();
    LabelUsuario = new QLabel(usuario.isEmpty() ? QStringLiteral("(desconhecido)") : usuario, this);
    LabelUsuario->setObjectName(QStringLiteral("LabelUsuario"));
    formulario->addRow(QStringLiteral("Executado como:"), LabelUsuario);
    auto* agendador = new QLabel(Agendador().Descricao(), this);
    agendador->setObjectName(QStringLiteral("LabelAgendador"));
    agendador->setWordWrap(true);
    formulario->addRow(QStringLiteral("Agendador:"), agendador);

    MemoComando = new QPlainTextEdit(tarefa.Comando, this);
    MemoComando->setObjectName(QStringLiteral("MemoComando"));
    MemoComando->setReadOnly(true);
    MemoComando->setMinimumWidth(520);
    // Room for about five lines of text; a longer command is scrolled.
    MemoComando->setFixedHeight(MemoComando->fontMetrics().lineSpacing() * 5);

    auto* explicacao = new QLabel(Agendador().Explicacao(), this);
    explicacao->setObjectName(QStringLiteral("LabelExplicacao"));
    explicacao->setWordWrap(true);

    auto* botoes = new QDialogButtonBox(this);
    ButtonOk = botoes->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonCancelar = botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    ButtonCancelar->setObjectName(QStringLiteral("ButtonCancelar"));
    connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(formulario);
    layout->addWidget(new QLabel(QStringLiteral("Comando:"), this));
    layout->addWidget(MemoComando);
    layout->addWidget(explicacao);
    layout->addWidget(botoes);
    // Sets the first state of OK, now that the boxes and the button exist. A task that arrives
    // with no day set opens with OK disabled.
    DiasAlterados();
}

void TnfrmTarefa::DiasAlterados() {
    // A job that runs on no day at all is not a schedule.
    bool algum = false;
    for (const QCheckBox* c : CheckBoxDias) {
        algum = algum || c->isChecked();
    }
    ButtonOk->setEnabled(algum);
}

// Starts from the stored task and overwrites only the time, days and comment. It can be called
// repeatedly, as it leaves FTarefa untouched.
TnTarefaAgendada TnfrmTarefa::Tarefa() const {
    TnTarefaAgendada t = FTarefa;
    t.Hora = TimeEditHorario->time().hour();
    t.Minuto = TimeEditHorario->time().minute();
    // Cleared first because the loop only adds bits; otherwise a day the user unticked would stay
    // set. With only "Seg" and "Qua" ticked the result is 2 + 8 = 10.
    t.Dias = 0;
    for (int d = 0; d < 7; ++d) {
        if (CheckBoxDias[static_cast<size_t>(d)]->isChecked()) {
            t.Dias |= static_cast<TnDiasSemana>(1u << d);
        }
    }
    t.Comentario = EditComentario->text();
    return t;
}

} // namespace tn::tornivo
