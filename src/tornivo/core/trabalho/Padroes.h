#pragma once
// Defaults of a new job that are settings rather than constants: the Firebird
// administrator's password a new database row starts with (shared with the
// repair tool), and the source and destination folders of the business
// software's usual installation.

#include "shared/firebird/SenhaPadraoFirebird.h"

#include <QString>

namespace tn::tornivo {

// The folder the business software keeps its users' data in.
QString OrigemPadrao();
// The folder a new job writes its archives to.
QString DestinoPadrao();

} // namespace tn::tornivo
