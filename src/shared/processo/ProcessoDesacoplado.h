#pragma once
// Starting a program that outlives us and is not waited for (the browser for
// help, the desktop's database refresh tools). One seam, so tests record the
// starts instead of opening windows.

#include <QString>
#include <QStringList>

#include <functional>

namespace tn {

using TnIniciador = std::function<bool(const QString& programa, const QStringList& argumentos)>;

// Starts programa (looked up in PATH when bare) with the arguments as they are,
// no shell in between. False when it could not be started.
bool IniciarDesacoplado(const QString& programa, const QStringList& argumentos);

// Starts programa as IniciarDesacoplado does and watches it for esperaMs:
// false also when it ends within that time with a failure, as a desktop
// opener does at once when the machine has no program for the file (no
// browser installed). One still running then is left to run.
bool IniciarConferindo(const QString& programa, const QStringList& argumentos, int esperaMs);

// Replaces how programs are started (both functions above); an empty function restores the real
// start.
void DefinirIniciadorDesacoplado(TnIniciador iniciador);

} // namespace tn
