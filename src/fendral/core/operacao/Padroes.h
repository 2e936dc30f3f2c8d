#pragma once
// The tool's settings.

#include <QString>

namespace tn::fendral {

// The password EditSenha starts with: the installation's Firebird
// administrator password setting (TORNIVO_SENHA_FIREBIRD in the environment,
// the one setting both programs read), else the factory password.
QString SenhaPadrao();

} // namespace tn::fendral
