#pragma once
// Port: a notification on the user's desktop (the freedesktop.org
// notification service over the session bus). A machine with no session bus
// or no service shows nothing, and that is no error: nobody is there to
// see it.

#include <QString>

namespace tn {

// True when a service took the notification; false when there is no
// session bus or no service on it. Raises tn::TnErro when the service is
// there and refused it.
bool NotificarDesktop(const QString& aplicativo, const QString& titulo, const QString& texto);

} // namespace tn
