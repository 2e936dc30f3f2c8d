#pragma once
// How tornivo was started: which settings file, and whether this is an
// unattended run (the scheduler passes "/auto", and "/restore" when the
// databases are to be restored at the end).
//
// Arguments are taken by position. A switch is recognised by its switch word:
// the file-name part of the argument without its extension, which must end
// in the word, ignoring case. So "/auto", "-AUTO", "auto" and even the file
// "noite_auto.tnv" switch on the unattended run, while "/autox" does not.

#include "shared/programa/Tela.h"

#include <QString>
#include <QStringList>

namespace tn::tornivo {

struct TnInicio {
    QString NomeArquivo;     // the settings file in use
    bool Automatico = false; // unattended run
    bool Restore = false;    // restore at the end; looked at only when unattended
    bool Uso = false;        // "--help" or "-h": print the usage and do nothing else
};

// The usage printed by "tornivo --help", in the program's language.
QString TextoUso();

// Where the job lives when no file is named: beside the program for root and
// for a user who may write the program's folder (a build run by hand), else
// in the user's own settings folder ($XDG_CONFIG_HOME/tornivo, by default
// ~/.config/tornivo), since an installed program's folder belongs to root.
QString ArquivoTrabalhoPadrao(const QString& programa);

// The file-name part of an argument (after the last "/", "\" or ":"),
// without its extension (from the last "." of that part).
QString PalavraChave(const QString& argumento);

// The switch word of argumento ends in palavra, ignoring case.
bool EhChave(const QString& argumento, const QString& palavra);

// The program's own path with its extension replaced by ".tnv" (appended
// when it has none).
QString ArquivoConfiguracaoPadrao(const QString& programa);

// argumentos holds the program path first, as the command line does.
// Argument 1 is the settings file even when it is itself a switch; when it is
// absent or empty the default job file (ArquivoTrabalhoPadrao) is used.
TnInicio InterpretarArgumentos(const QStringList& argumentos, const QString& programa);

} // namespace tn::tornivo
