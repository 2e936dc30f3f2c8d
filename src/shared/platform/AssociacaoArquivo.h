#pragma once
// Port: associating the settings-file extension with the program, so that
// opening a job file in the desktop starts the program with it.

#include <QString>

namespace tn {

// Registers executavel as the program that opens files ending in "." +
// extensao, under the name identificador. Raises tn::TnErro "Não foi possível
// criar o registro da extensão ..." with the underlying reason.
void RegistrarExtensao(const QString& identificador, const QString& executavel,
                       const QString& extensao);

// What each system does for it; raises tn::TnErro with the underlying reason.
void RegistrarExtensaoSistema(const QString& identificador, const QString& executavel,
                              const QString& extensao);

} // namespace tn
