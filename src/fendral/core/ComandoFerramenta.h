#pragma once
// One run of gbak or gfix: the argument vector that really runs and the
// command line the user is shown. The login travels in the environment
// (ISC_USER/ISC_PASSWORD) so that no other local user can read the password
// in the process list; the shown line keeps the familiar switches with the
// password masked.

#include <QString>
#include <QStringList>

namespace tn {

struct TnComandoFerramenta {
    QString programa;
    QStringList argumentos;
    QString usuario;
    QString senha;
    // The command line as the user knows it, password already masked.
    QString exibicao;
};

// The text that stands for a password wherever a command line is shown.
QString MascaraSenhaFendral();

} // namespace tn
