#include "shared/platform/ProcessoVivo.h"

#include <cerrno>
#include <csignal>
#include <limits>

namespace tn {

bool ProcessoVivo(qint64 pid) {
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) {
        return false;
    }
    // Signal 0 only asks; EPERM means it exists under another user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace tn
