#pragma once
// The message boxes a window shows, behind one seam so that tests read what
// the user would have seen, and answer in their place, instead of waiting
// for a click. Both programs' windows take theirs through it; a program's
// own dialogs (file choosers, editors) build on it in the program.

#include <QString>

class QWidget;

namespace tn {

class TnCaixas {
public:
    virtual ~TnCaixas() = default;

    // Plain message with an OK button; an empty titulo is the application's
    // title.
    virtual void Mensagem(QWidget* pai, const QString& titulo, const QString& texto) = 0;
    // A warning (warning icon, OK), titled with the application's title.
    virtual void Avisar(QWidget* pai, const QString& texto) = 0;
    // An error that ended an operation (error icon, OK), titled with the
    // application's title; the window stays usable.
    virtual void MostrarErro(QWidget* pai, const QString& texto) = 0;
    // Question answered Sim or Não; true for Sim. Closing it counts as Não.
    // An empty titulo is the application's title.
    virtual bool Confirmar(QWidget* pai, const QString& titulo, const QString& texto) = 0;
};

} // namespace tn
