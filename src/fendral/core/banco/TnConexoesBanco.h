#pragma once
// Whether anyone else is attached to a database. Moving a database file
// aside while the server still writes into it would send those users' work
// into the old file (and fails outright on Windows), so the rebuild asks
// first.

#include <QString>
#include <QStringList>

namespace tn::fendral {

class TnConexoesBanco {
public:
    virtual ~TnConexoesBanco() = default;
    // How many user attachments other than this question's own; raises
    // tn::TnErro with the reason when it cannot tell.
    virtual int OutrasConexoes(const QString& banco, const QString& usuario,
                               const QString& senha) = 0;
    // One line per other attachment (user, station, program), for the user
    // to know whom to ask to close; raises tn::TnErro when it cannot tell.
    virtual QStringList DescreverConexoes(const QString& banco, const QString& usuario,
                                          const QString& senha);
};

// Asks the database itself (MON$ATTACHMENTS) through the Firebird client.
class TnConexoesFirebird : public TnConexoesBanco {
public:
    int OutrasConexoes(const QString& banco, const QString& usuario, const QString& senha) override;
    QStringList DescreverConexoes(const QString& banco, const QString& usuario,
                                  const QString& senha) override;
};

} // namespace tn::fendral
