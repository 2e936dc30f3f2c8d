#pragma once
// The tick count: milliseconds of a monotonic clock, unaffected by changes of
// the wall clock. Users of it take a TnRelogioMs so tests can move time.

#include <cstdint>
#include <functional>

namespace tn {

using TnRelogioMs = std::function<std::int64_t()>;

std::int64_t RelogioMonotonicoMs();

} // namespace tn
