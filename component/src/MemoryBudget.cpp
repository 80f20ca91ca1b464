// The default memory budget of a Matcher: half the physical memory, read
// once from the system.
#include <unistd.h>

#include <limits>

#include "MatcherState.h"

namespace gleaner::detail {

std::size_t defaultMemoryBudget() noexcept {
  static const std::size_t budget = [] {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(pages) / 2 * static_cast<std::size_t>(pageSize);
  }();
  return budget;
}

}  // namespace gleaner::detail
