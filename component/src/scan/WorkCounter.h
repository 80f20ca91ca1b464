// A count of the engines' inner steps, compiled into a test build only
// (GLEANER_WORK_COUNTER), so that a test can bound the work of a search
// without timing it.
#pragma once

#include <cstdint>

namespace gleaner::detail {

inline std::uint64_t& workCounter() noexcept {
  thread_local std::uint64_t steps = 0;
  return steps;
}

}  // namespace gleaner::detail

#ifdef GLEANER_WORK_COUNTER
#define GLEANER_WORK(n) (::gleaner::detail::workCounter() += static_cast<std::uint64_t>(n))
#else
#define GLEANER_WORK(n) ((void)0)
#endif
