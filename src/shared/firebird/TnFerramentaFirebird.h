#pragma once
// What both programs hand Firebird's console tools (gbak, gfix): where the
// tool is, the argument vector, and the login. The password never goes on
// the argument vector, where any local user can read it in /proc: the tools
// read ISC_USER and ISC_PASSWORD from their environment instead. What the
// user is shown is the command line with the login switches the tool would
// take (-USER/-PAS for gbak, -user/-password for gfix), the password masked.

#include "shared/processo/TnComando.h"

#include <QString>
#include <QStringList>

namespace tn {

class TnFerramentaFirebird {
public:
    // nome: a bare tool name ("gbak", "gfix") or a path to one.
    explicit TnFerramentaFirebird(QString nome);

    // The tool's path by the system's search for a program file (program
    // folder, Firebird bin folder, PATH); empty when none is found.
    QString Localizar() const;
    // The tool as it will be started: its path, or the name as given when
    // nothing is found (the run then fails to start with -2).
    QString Programa() const;

    // A run of the tool with these arguments, each one whole (paths with
    // blanks stay one argument). An empty usuario or senha is not passed,
    // so the tool's own default (or the caller's environment) applies.
    TnComando comando(const QStringList& argumentos, const QString& usuario = {},
                      const QString& senha = {}) const;

    // The switches the tool takes for a user name and a password.
    QString ChaveUsuario() const;
    QString ChaveSenha() const;

private:
    QString FNome;
};

} // namespace tn
