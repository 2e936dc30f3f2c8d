#pragma once
// What the daily scheduled run of a job is made of: its name, the command
// line the scheduler passes to tornivo, and the log it leaves.
//
// The parameters are one text, as a scheduler that takes a command line
// wants them; DividirParametros turns it back into the program's arguments
// with the rules Windows uses, so a path with blanks (quoted) arrives whole.

#include <QString>
#include <QStringList>

namespace tn::tornivo {

// The settings file's name without folder and extension: /b/diario.tnv
// gives "diario". Two files of the same name in different folders share it.
QString NomeTarefa(const QString& arquivoConfiguracao);

// The settings file (absolute, quoted) + " /auto", + " /restore" when the
// databases are to be restored at the end.
QString ParametrosTarefa(const QString& arquivoConfiguracao, bool restore);

// Where a scheduled run keeps what it reports: "<job>.log" beside the
// settings file.
QString ArquivoLogTarefa(const QString& arquivoConfiguracao);

// One argument as a command-line text reads it back whole: in double quotes
// when it is empty or holds blanks or quotes, with backslashes doubled where
// they come before a quote.
QString CitarParametro(const QString& argumento);

// A command-line text split into arguments: blanks separate, double quotes
// group and are removed, backslashes escape a quote (2n backslashes before a
// quote give n and the quote groups; 2n+1 give n and a literal quote).
QStringList DividirParametros(const QString& texto);

} // namespace tn::tornivo
