#pragma once
// The one message box behind every box of both programs: titled with the
// application's title unless given another, its text with LF line breaks
// (the engines' reports keep CR LF), the normal arrow over it even while the
// window shows a busy cursor (the program waits for the user, not the other
// way round), and a text too long for a message box shown in a box that fits
// the screen and scrolls, with the same buttons and answers.

#include <QMessageBox>
#include <QString>

class QWidget;

namespace tn {

// Shows texto and returns the button pressed; closing the box, or Escape,
// answers escape. An empty titulo is the application's title.
QMessageBox::StandardButton MostrarCaixa(QWidget* pai, QMessageBox::Icon icone,
                                         const QString& titulo, const QString& texto,
                                         QMessageBox::StandardButtons botoes,
                                         QMessageBox::StandardButton padrao,
                                         QMessageBox::StandardButton escape);

// True for a text MostrarCaixa shows in the scrolling box: one a message box
// would make taller than the screen (a run's error list of thousands of
// lines), its buttons out of reach.
bool TextoLongoParaCaixa(const QString& texto);

} // namespace tn
