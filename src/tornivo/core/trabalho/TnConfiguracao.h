#pragma once
// The settings file of a backup job: one INI section for the main window
// ("nfrmBackup"), holding each field under the name of the control that
// edits it, and one section "fb_N" per database row. Passwords are stored
// encrypted; everything else as plain text. Sections and keys this program
// does not know survive every save.

#include "tornivo/core/trabalho/TnTrabalho.h"

#include <QString>

namespace tn {
class TnIniFile;
} // namespace tn

namespace tn::tornivo {

// The section of the main window.
QString SecaoJanela();

// What a load found besides the values.
struct TnCargaConfiguracao {
    // The file has the window's section; without it the job is a new one and
    // got one database row with its defaults.
    bool TemJanela = false;
    // Rows were converted from the one-line-per-database list of earlier
    // versions ("MemoFirebird"): the job differs from its file until saved.
    bool Convertido = false;
    // Why the window's section cannot be taken as a job as it stands (a line
    // that is no key, no field of the job at all); empty when it can. Its
    // readable keys are loaded all the same, for a person to look at.
    QString Ilegivel;
};

// Reads the stored values of a record from a section. A missing section or
// key leaves the field as it is; so does a check box or page index whose
// value is not a whole number. Passwords are decrypted into the code page
// the file was read in.
void LerEstado(const TnIniFile& ini, const QString& secao, TnTrabalho& trabalho);
void LerEstado(const TnIniFile& ini, const QString& secao, TnDadosBase& base);

// Writes every stored field of a record into a section, in declaration order.
// Passwords are encrypted from their Windows-1252 bytes with
// senhasWindows1252 (a file that came from Windows, which the program there
// must still read), else from UTF-8.
void GravarEstado(TnIniFile& ini, const QString& secao, const TnTrabalho& trabalho,
                  bool senhasWindows1252 = false);
void GravarEstado(TnIniFile& ini, const QString& secao, const TnDadosBase& base,
                  bool senhasWindows1252 = false);

// Loads the job over trabalho (its current values are the defaults) and
// appends the stored database rows to trabalho.Bases: first every "fb_"
// section in file order, then one row per line of the earlier format. A
// missing file is a new job. Throws tn::TnErro when the file exists but cannot
// be read, so that nobody runs or saves a job that was never seen.
TnCargaConfiguracao CarregarConfiguracao(const QString& arquivo, TnTrabalho& trabalho);

// Saves the job: the window's section, one "fb_" section per row numbered
// from 0 (the old ones are erased), and no "MemoFirebird" key. The file is
// replaced in one atomic step, so it never holds half a job; on failure it is
// left as it was and tn::TnErro carries the reason.
void GravarConfiguracao(const QString& arquivo, const TnTrabalho& trabalho);

// One database line of the earlier format, such as
// "srv/3050:C:\dados\base.fdb -user sysdba -pas segredo", over a row that
// holds the defaults.
void ConverterLinhaAntiga(const QString& linha, TnDadosBase& base);

} // namespace tn::tornivo
