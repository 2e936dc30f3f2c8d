#pragma once
// How a program with a window shows the messages of the shared code
// (ExibirMensagem, shared/programa/Mensagem.h): in a message box, opened on
// the window's thread even when the text comes from a work thread, which
// waits until the user has dismissed it.

class QWidget;

namespace tn {

class TnCaixas;

// From now on ExibirMensagem shows its text with caixas.Mensagem over
// janela (no window: no parent, on the application's thread). Both must
// outlive the display; DefinirExibidor({}) restores stderr.
void ExibirMensagensEmCaixa(TnCaixas& caixas, QWidget* janela);

} // namespace tn
