#pragma once
// What gfix's validation found, told apart by its own texts: only damage is
// a reason to repair. A database another program holds, one this user may
// not open, or a file that is no database at all make gfix print too, and a
// repair of any of them would either fail or harm.

#include <QString>

namespace tn::fendral {

enum class TnVeredito { Sadio, Dano, EmUso, SemPermissao, NaoEhBanco };

TnVeredito ClassificarValidacao(const QString& impresso);

} // namespace tn::fendral
