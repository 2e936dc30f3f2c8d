#pragma once
// Defaults of a new job that are settings rather than constants: the Firebird
// administrator's password a new database row starts with, and the source
// and destination folders of the business software's usual installation.

#include <QString>

namespace tn {

// The factory password of the Firebird administrator unless the environment
// variable TORNIVO_SENHA_FIREBIRD names another; a site that changed it sets
// the variable once instead of editing every new row.
QString SenhaPadraoFirebird();

// Tests and installers replace the setting; an empty text restores it.
void DefinirSenhaPadraoFirebird(const QString& senha);

// The folder the business software keeps its users' data in.
QString OrigemPadrao();
// The folder a new job writes its archives to.
QString DestinoPadrao();

} // namespace tn
