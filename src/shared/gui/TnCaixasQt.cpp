/*
 * Maps each kind of box to a MostrarCaixa call with its own icon and buttons; an empty title goes
 * through as it is, for MostrarCaixa to fill in.
 */
#include "shared/gui/TnCaixasQt.h"

#include "shared/gui/CaixaMensagem.h"

namespace tn {

void TnCaixasQt::Mensagem(QWidget* pai, const QString& titulo, const QString& texto) {
    MostrarCaixa(pai, FIconeMensagem, titulo, texto, QMessageBox::Ok, QMessageBox::Ok,
                 QMessageBox::Ok);
}

void TnCaixasQt::Avisar(QWidget* pai, const QString& texto) {
    MostrarCaixa(pai, QMessageBox::Warning, QString(), texto, QMessageBox::Ok, QMessageBox::Ok,
                 QMessageBox::Ok);
}

void TnCaixasQt::MostrarErro(QWidget* pai, const QString& texto) {
    MostrarCaixa(pai, QMessageBox::Critical, QString(), texto, QMessageBox::Ok, QMessageBox::Ok,
                 QMessageBox::Ok);
}

// Yes is the default button, while No is the escape answer, so only a press of Yes gives true.
bool TnCaixasQt::Confirmar(QWidget* pai, const QString& titulo, const QString& texto) {
    return MostrarCaixa(pai, QMessageBox::Question, titulo, texto,
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
                        QMessageBox::No) == QMessageBox::Yes;
}

} // namespace tn
