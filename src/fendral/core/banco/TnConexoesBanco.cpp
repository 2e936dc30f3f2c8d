/*
 * Tells how many others are attached to a database and describes them. The base class can only
 * turn its count into that many identical placeholder lines, while the Firebird class asks the
 * server for both answers.
 */
#include "fendral/core/banco/TnConexoesBanco.h"

#include "fendral/core/banco/ConsultaBase.h"

namespace tn::fendral {

QStringList TnConexoesBanco::DescreverConexoes(const QString& banco, const QString& usuario,
                                               const QString& senha) {
    const int outras = OutrasConexoes(banco, usuario, senha);
    return QStringList(outras, QStringLiteral("(conexão sem detalhes)"));
}

QStringList TnConexoesFirebird::DescreverConexoes(const QString& banco, const QString& usuario,
                                                  const QString& senha) {
    return ListarConexoesFirebird({banco, usuario, senha});
}

int TnConexoesFirebird::OutrasConexoes(const QString& banco, const QString& usuario,
                                       const QString& senha) {
    // The count includes the attachment that asks.
    const TnInfoBase info = ConsultarBaseFirebird({banco, usuario, senha});
    // Three attachments give 2, and a count of 0 stays 0 instead of becoming -1.
    return static_cast<int>(info.usuarios > 0 ? info.usuarios - 1 : 0);
}

} // namespace tn::fendral
