#include "tornivo/gui/TnDialogos.h"

#include "tornivo/gui/TfrmHibernar.h"
#include "tornivo/gui/TfrmTarefa.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace tn {

namespace {

QString TituloAplicacao() {
    return QApplication::applicationDisplayName();
}

class TnDialogosQt : public TnDialogos {
public:
    bool Confirmar(QWidget* pai, const QString& titulo, const QString& texto) override {
        return QMessageBox::question(pai, titulo.isEmpty() ? TituloAplicacao() : titulo, texto,
                                     QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::Yes) == QMessageBox::Yes;
    }

    void Mensagem(QWidget* pai, const QString& titulo, const QString& texto) override {
        QMessageBox::information(pai, titulo.isEmpty() ? TituloAplicacao() : titulo, texto);
    }

    void Erro(QWidget* pai, const QString& texto) override {
        QMessageBox::critical(pai, TituloAplicacao(), texto);
    }

    QString EscolherPasta(QWidget* pai, const QString& titulo) override {
        return QFileDialog::getExistingDirectory(pai, titulo, QString(), QFileDialog::ShowDirsOnly);
    }

    QString EscolherArquivoGravar(QWidget* pai, const QString& arquivo) override {
        QFileDialog dialogo(pai);
        dialogo.setAcceptMode(QFileDialog::AcceptSave);
        dialogo.setFileMode(QFileDialog::AnyFile);
        dialogo.setDefaultSuffix(QStringLiteral("tnv"));
        dialogo.setNameFilter(QStringLiteral("All files (*)"));
        dialogo.selectFile(arquivo);
        if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) {
            return {};
        }
        return dialogo.selectedFiles().constFirst();
    }

    TnResposta PerguntarSimNaoCancelar(QWidget* pai, const QString& titulo,
                                       const QString& texto) override {
        const auto r = QMessageBox::question(
            pai, titulo.isEmpty() ? TituloAplicacao() : titulo, texto,
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        return r == QMessageBox::Yes  ? TnResposta::Sim
               : r == QMessageBox::No ? TnResposta::Nao
                                      : TnResposta::Cancelar;
    }

    bool EditarAgendamento(QWidget* pai, TnTarefaAgendada& tarefa) override {
        TfrmTarefa dialogo(tarefa, pai);
        if (dialogo.exec() != QDialog::Accepted) {
            return false;
        }
        tarefa = dialogo.Tarefa();
        return true;
    }

    bool ConfirmarHibernacao(QWidget* pai, int segundos) override {
        TfrmHibernar contagem(pai, segundos);
        return contagem.exec() == QDialog::Accepted;
    }
};

} // namespace

TnDialogos& DialogosPadrao() {
    static TnDialogosQt dialogos;
    return dialogos;
}

} // namespace tn
