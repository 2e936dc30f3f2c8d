#pragma once
// F1 in a window, with or without modifier keys and whichever control has
// the focus, opens the program's help page (a topic of the help port,
// shared/platform/Ajuda.h) in the desktop's browser. Only the window the
// key was pressed in answers, not the one below it. A missing page is
// reported through the window's own error box.

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace tn {

class TnAjudaF1 : public QObject {
    Q_OBJECT
public:
    // Lives as a child of janela; topico is the program's page
    // ("Tornivo.htm"); mostrarErro shows "Arquivo de ajuda não encontrado!"
    // and the like.
    TnAjudaF1(QWidget* janela, const QString& topico,
              std::function<void(const QString&)> mostrarErro);

    // Opens the page now.
    void Mostrar();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    QWidget* FJanela;
    QString FTopico;
    std::function<void(const QString&)> FMostrarErro;
};

} // namespace tn
