#pragma once
// Versioned copies of Firebird's tools and message file: gbak_2.5.9.27139
// stands for gbak of that version, firebird_2.5.msg for the 2.5 message
// file. The programs ship several and put the one matching the client
// library in place, keeping the file it replaces under its own versioned
// name, so nothing is ever lost by aligning.

#include <QString>

namespace tn {

// The two programs differ in small points; each passes its own.
enum class TnVariante {
    Backup,     // the backup program
    Recuperacao // the recovery tool: bare names live in the program's folder
};

// The extension of a file name as the versioned names use it: from the
// last "." of the name (".msg", ".exe"), the ".so.N" of a shared library
// ("libfbclient.so.2" has ".so.2"), or nothing ("gbak").
QString ExtensaoVersionada(const QString& caminho);

// caminho with sufixo inserted before its extension.
QString InserirAntesDaExtensao(const QString& caminho, const QString& sufixo);

// The existing copy for the longest leading part of the version (all four
// numbers, then three, two, one) next to caminho; empty when none exists or
// the version is empty.
QString LocalizarArqVerAproximada(const QString& versao, const QString& caminho,
                                  TnVariante variante = TnVariante::Backup);

// Puts origem in the place of alvo, keeping alvo's old content as
// alvo + "_" + its version. Raises tn::TnErro when origem does not exist; a
// replacement that cannot be made is reported with ExibirMensagem.
void RenomearArqVerAproximada(const QString& alvo, const QString& origem,
                              TnVariante variante = TnVariante::Backup);

} // namespace tn
