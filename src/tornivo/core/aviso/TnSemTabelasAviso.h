#pragma once
// The database a notice is addressed to has no notice tables at all: it is
// not the business database (a job backing up another program's database),
// so it takes no notices. Not a failure of the run, unlike a notice that
// could not be written to a database that has them.

#include "shared/programa/TnErro.h"

namespace tn::tornivo {

class TnSemTabelasAviso : public TnErro {
public:
    using TnErro::TnErro;
};

} // namespace tn::tornivo
