#pragma once
// A database the tools make anew must open for the server just as the old
// one did: the Firebird server runs as its own user, and a file that gbak
// (embedded, as whoever runs the tool) creates belongs to that other user.

#include <QString>

namespace tn {

// Gives alvo the owner, group and permission bits of modelo, as far as this
// process may: the owner only as root, the group when it is one of ours.
// Best effort; false when something could not be copied.
bool CopiarDonoEModo(const QString& modelo, const QString& alvo);

} // namespace tn
