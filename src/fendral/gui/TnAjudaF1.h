#pragma once
// F1 in a window of Fendral, with or without modifier keys and whichever
// control has the focus, opens the program's help page (ajuda/Fendral.html
// beside the program) in the desktop's browser. A missing page is reported
// through the window's own error box.

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace tn::fendral {

class TnAjudaF1 : public QObject {
    Q_OBJECT
public:
    // Lives as a child of janela; mostrarErro shows "Arquivo de ajuda não
    // encontrado!" and the like.
    TnAjudaF1(QWidget* janela, std::function<void(const QString&)> mostrarErro);

    // Opens the page now.
    void Mostrar();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    QWidget* FJanela;
    std::function<void(const QString&)> FMostrarErro;
};

} // namespace tn::fendral
