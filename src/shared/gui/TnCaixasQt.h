#pragma once
// The real message boxes (MostrarCaixa): Sim and Não for a question, OK for
// the others.

#include "shared/gui/TnCaixas.h"

#include <QMessageBox>

namespace tn {

class TnCaixasQt : public TnCaixas {
public:
    // iconeMensagem: the icon of a plain message (Fendral's wizard shows
    // its messages without one).
    explicit TnCaixasQt(QMessageBox::Icon iconeMensagem = QMessageBox::Information)
        : FIconeMensagem(iconeMensagem) {}

    void Mensagem(QWidget* pai, const QString& titulo, const QString& texto) override;
    void Avisar(QWidget* pai, const QString& texto) override;
    void MostrarErro(QWidget* pai, const QString& texto) override;
    bool Confirmar(QWidget* pai, const QString& titulo, const QString& texto) override;

private:
    QMessageBox::Icon FIconeMensagem;
};

} // namespace tn
