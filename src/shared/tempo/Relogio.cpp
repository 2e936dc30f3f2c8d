/*
 * Truncates the steady clock to whole milliseconds; its origin is unspecified, so only differences
 * count.
 */
#include "shared/tempo/Relogio.h"

#include <chrono>

namespace tn {

std::int64_t RelogioMonotonicoMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace tn
