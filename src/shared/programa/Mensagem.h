#pragma once
// The one seam through which shared code shows a plain message. The window
// installs a message box; with nobody at the screen the text goes to stderr.

#include <QString>

#include <functional>

namespace tn {

using TnExibidor = std::function<void(const QString&)>;

// Replaces how messages are shown; an empty function restores stderr.
void DefinirExibidor(TnExibidor exibidor);

// Shows the text and returns when the user has seen it.
void ExibirMensagem(const QString& texto);

} // namespace tn
