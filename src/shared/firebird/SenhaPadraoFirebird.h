#pragma once
// The Firebird administrator's password both programs start from: a setting,
// not a constant, so a site that changed it sets it once for every tool.

#include <QString>

namespace tn {

// The factory password unless the environment variable
// TORNIVO_SENHA_FIREBIRD names another, or a caller replaced it.
QString SenhaPadraoFirebird();

// Tests and installers replace the setting; an empty text restores it.
void DefinirSenhaPadraoFirebird(const QString& senha);

} // namespace tn
