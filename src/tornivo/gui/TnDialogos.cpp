/*
 * Answers the program's questions with modal Qt dialogs and turns their results into plain values:
 * a bool, a path or a TnResposta. Messages and questions all pass through Caixa, which picks a
 * normal message box or, for long texts, a scrolling dialog with the same buttons. File, schedule
 * and hibernation dialogs are run directly. Every call blocks until the user has answered, and
 * closing a question counts as its most cautious answer. One shared instance is handed out by
 * DialogosPadrao.
 */
#include "tornivo/gui/TnDialogos.h"

#include "tornivo/gui/TfrmHibernar.h"
#include "tornivo/gui/TnfrmTarefa.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace tn::tornivo {

namespace {

QString TituloAplicacao() {
    return QApplication::applicationDisplayName();
}

// A message box grows with its text: a run's error list of thousands of
// lines would make it taller than the screen, its buttons out of reach.
bool TextoLongo(const QString& texto) {
    // Either limit is enough: 2001 characters, or 25 line breaks, which is 26 lines. A text of
    // exactly 2000 characters still gets the normal box.
    return texto.size() > 2000 || texto.count(QLatin1Char('\n')) >= 25;
}

// The long text in a box that scrolls, with the same buttons and answers as
// the message box it stands for; closing it gives the escape answer.
QMessageBox::StandardButton CaixaRolavel(QWidget* pai, const QString& titulo,
                                         const QString& texto, QMessageBox::StandardButtons botoes,
                                         QMessageBox::StandardButton padrao,
                                         QMessageBox::StandardButton escape) {
    QDialog caixa(pai);
    caixa.setObjectName(QStringLiteral("CaixaTextoLongo"));
    caixa.setWindowTitle(titulo);
    auto* layout = new QVBoxLayout(&caixa);
    auto* area = new QPlainTextEdit(&caixa);
    area->setReadOnly(true);
    area->setPlainText(texto);
    // Long lines scroll sideways instead of wrapping, so each entry of a list stays on one line.
    area->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(area);
    // Same numbers in both enumerations.
    auto* caixaBotoes = new QDialogButtonBox(
        QDialogButtonBox::StandardButtons(static_cast<int>(botoes)), &caixa);
    layout->addWidget(caixaBotoes);
    // Only a button click replaces this value, so Esc and the close box return it as it is.
    QMessageBox::StandardButton resposta = escape;
    QObject::connect(caixaBotoes, &QDialogButtonBox::clicked, &caixa,
                     [&](QAbstractButton* b) {
                         resposta = static_cast<QMessageBox::StandardButton>(
                             caixaBotoes->standardButton(b));
                         // Closes the dialog for "No" and "Cancel" as well; the answer is in
                         // resposta, and the result of exec is not looked at.
                         caixa.accept();
                     });
    // Found only when padrao is among botoes; otherwise no default is set here.
    if (QPushButton* b = caixaBotoes->button(
            static_cast<QDialogButtonBox::StandardButton>(static_cast<int>(padrao)))) {
        b->setDefault(true);
        b->setFocus();
    }
    // The parent's screen comes first, so that on a desk with several monitors the size fits the
    // one in use.
    const QScreen* tela = pai != nullptr && pai->screen() != nullptr ? pai->screen()
                                                                    : QGuiApplication::primaryScreen();
    const QSize disponivel = tela != nullptr ? tela->availableSize() : QSize(1024, 768);
    // Two thirds of the screen, at most 900 wide: 1920 by 1080 gives 900 by 720, while a width of
    // 1200 gives 800.
    caixa.resize(std::min(disponivel.width() * 2 / 3, 900), disponivel.height() * 2 / 3);
    caixa.exec();
    return resposta;
}

// The icon is used only by the normal boxes and escape only by the scrolling one. QMessageBox
// finds its own escape button, which for the sets used below is No, Cancel or Ok, the same as the
// values passed.
QMessageBox::StandardButton Caixa(QWidget* pai, QMessageBox::Icon icone, const QString& titulo,
                                  const QString& texto, QMessageBox::StandardButtons botoes,
                                  QMessageBox::StandardButton padrao,
                                  QMessageBox::StandardButton escape) {
    if (TextoLongo(texto)) {
        return CaixaRolavel(pai, titulo, texto, botoes, padrao, escape);
    }
    switch (icone) {
    case QMessageBox::Question:
        return QMessageBox::question(pai, titulo, texto, botoes, padrao);
    case QMessageBox::Critical:
        return QMessageBox::critical(pai, titulo, texto, botoes, padrao);
    default:
        return QMessageBox::information(pai, titulo, texto, botoes, padrao);
    }
}

class TnDialogosQt : public TnDialogos {
public:
    bool Confirmar(QWidget* pai, const QString& titulo, const QString& texto) override {
        // Anything but an explicit Yes is a refusal, although Yes is the default button that Enter
        // presses.
        return Caixa(pai, QMessageBox::Question, titulo.isEmpty() ? TituloAplicacao() : titulo,
                     texto, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
                     QMessageBox::No) == QMessageBox::Yes;
    }

    void Mensagem(QWidget* pai, const QString& titulo, const QString& texto) override {
        Caixa(pai, QMessageBox::Information, titulo.isEmpty() ? TituloAplicacao() : titulo, texto,
              QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok);
    }

    // Despite sharing its name with the exception type, this only displays a text and raises
    // nothing.
    void TnErro(QWidget* pai, const QString& texto) override {
        Caixa(pai, QMessageBox::Critical, TituloAplicacao(), texto, QMessageBox::Ok,
              QMessageBox::Ok, QMessageBox::Ok);
    }

    QString EscolherPasta(QWidget* pai, const QString& titulo) override {
        return QFileDialog::getExistingDirectory(pai, titulo, QString(), QFileDialog::ShowDirsOnly);
    }

    QString EscolherArquivoGravar(QWidget* pai, const QString& arquivo) override {
        QFileDialog dialogo(pai);
        dialogo.setAcceptMode(QFileDialog::AcceptSave);
        dialogo.setFileMode(QFileDialog::AnyFile);
        // Added to a name typed without a suffix: "casa" becomes "casa.tnv".
        dialogo.setDefaultSuffix(QStringLiteral("tnv"));
        dialogo.setNameFilter(QStringLiteral("All files (*)"));
        dialogo.selectFile(arquivo);
        // An empty path tells the caller that nothing was chosen.
        if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) {
            return {};
        }
        return dialogo.selectedFiles().constFirst();
    }

    TnResposta PerguntarSimNaoCancelar(QWidget* pai, const QString& titulo,
                                       const QString& texto) override {
        const auto r = Caixa(pai, QMessageBox::Question,
                             titulo.isEmpty() ? TituloAplicacao() : titulo, texto,
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                             QMessageBox::Yes, QMessageBox::Cancel);
        // Whatever is neither Yes nor No becomes Cancelar, including a closed box.
        return r == QMessageBox::Yes  ? TnResposta::Sim
               : r == QMessageBox::No ? TnResposta::Nao
                                      : TnResposta::Cancelar;
    }

    bool EditarAgendamento(QWidget* pai, TnTarefaAgendada& tarefa) override {
        TnfrmTarefa dialogo(tarefa, pai);
        if (dialogo.exec() != QDialog::Accepted) {
            return false;
        }
        // Assigned only after acceptance; the caller stores the job when this returns true.
        tarefa = dialogo.Tarefa();
        return true;
    }

    bool ConfirmarHibernacao(QWidget* pai, int segundos) override {
        TfrmHibernar contagem(pai, segundos);
        // True also when the countdown ran out with no answer, since that accepts the dialog.
        return contagem.exec() == QDialog::Accepted;
    }
};

} // namespace

TnDialogos& DialogosPadrao() {
    // Made on the first call and owned here until the program ends; callers must not delete it.
    static TnDialogosQt dialogos;
    return dialogos;
}

} // namespace tn::tornivo
