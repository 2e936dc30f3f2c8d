/*
 * Puts the window's questions to the person in real dialogs. The message boxes are passed on
 * unchanged to FCaixas, while the file, schedule and countdown dialogs live only for the length of
 * one call, so no answer carries over to the next. Backing out of a chooser or an editor reaches
 * the caller as an empty text, Cancelar or false.
 */
#include "tornivo/gui/TnDialogosQt.h"

#include "shared/gui/CaixaMensagem.h"
#include "tornivo/gui/TfrmHibernar.h"
#include "tornivo/gui/TnfrmTarefa.h"

#include <QDialog>
#include <QFileDialog>

namespace tn::tornivo {

void TnDialogosQt::Mensagem(QWidget* pai, const QString& titulo, const QString& texto) {
    FCaixas.Mensagem(pai, titulo, texto);
}

void TnDialogosQt::Avisar(QWidget* pai, const QString& texto) {
    FCaixas.Avisar(pai, texto);
}

void TnDialogosQt::MostrarErro(QWidget* pai, const QString& texto) {
    FCaixas.MostrarErro(pai, texto);
}

bool TnDialogosQt::Confirmar(QWidget* pai, const QString& titulo, const QString& texto) {
    return FCaixas.Confirmar(pai, titulo, texto);
}

QString TnDialogosQt::EscolherPasta(QWidget* pai, const QString& titulo) {
    return QFileDialog::getExistingDirectory(pai, titulo, QString(), QFileDialog::ShowDirsOnly);
}

QString TnDialogosQt::EscolherArquivoGravar(QWidget* pai, const QString& arquivo) {
    QFileDialog dialogo(pai);
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    dialogo.setFileMode(QFileDialog::AnyFile);
    // Completes a name typed without an extension: "diario" comes back as "diario.tnv".
    dialogo.setDefaultSuffix(QStringLiteral("tnv"));
    dialogo.setNameFilter(QStringLiteral("All files (*)"));
    dialogo.selectFile(arquivo);
    // In save mode Qt itself asks before replacing an existing file, so an accepted path needs no
    // second question here.
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) {
        return {};
    }
    return dialogo.selectedFiles().constFirst();
}

QString TnDialogosQt::EscolherArquivoAbrir(QWidget* pai, const QString& pasta) {
    return QFileDialog::getOpenFileName(pai, QStringLiteral("Abrir trabalho"), pasta,
                                        QStringLiteral("Trabalhos do Tornivo (*.tnv);;Todos os "
                                                       "arquivos (*)"));
}

TnResposta TnDialogosQt::PerguntarSimNaoCancelar(QWidget* pai, const QString& titulo,
                                                 const QString& texto) {
    const auto r = MostrarCaixa(pai, QMessageBox::Question, titulo, texto,
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                QMessageBox::Yes, QMessageBox::Cancel);
    // Whatever is neither Yes nor No ends as Cancelar.
    return r == QMessageBox::Yes  ? TnResposta::Sim
           : r == QMessageBox::No ? TnResposta::Nao
                                  : TnResposta::Cancelar;
}

bool TnDialogosQt::EditarAgendamento(QWidget* pai, TnTarefaAgendada& tarefa) {
    TnfrmTarefa dialogo(tarefa, pai);
    if (dialogo.exec() != QDialog::Accepted) {
        return false;
    }
    // The edited task is copied back only after acceptance; a cancelled dialog returns before this
    // assignment.
    tarefa = dialogo.Tarefa();
    return true;
}

bool TnDialogosQt::ConfirmarHibernacao(QWidget* pai, int segundos) {
    TfrmHibernar contagem(pai, segundos);
    return contagem.exec() == QDialog::Accepted;
}

} // namespace tn::tornivo
