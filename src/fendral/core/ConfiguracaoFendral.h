#pragma once
// The tool's settings.

#include <QString>

namespace tn {

// The password EditSenha starts with: the Firebird administrator's factory
// password unless the installation set another.
QString SenhaPadraoFirebird();

} // namespace tn
