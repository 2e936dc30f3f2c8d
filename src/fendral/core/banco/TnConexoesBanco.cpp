#include "fendral/core/banco/TnConexoesBanco.h"

#include "fendral/core/banco/ConsultaBase.h"

namespace tn::fendral {

int TnConexoesFirebird::OutrasConexoes(const QString& banco, const QString& usuario,
                                       const QString& senha) {
    // The count includes the attachment that asks.
    const TnInfoBase info = ConsultarBaseFirebird({banco, usuario, senha});
    return static_cast<int>(info.usuarios > 0 ? info.usuarios - 1 : 0);
}

} // namespace tn::fendral
