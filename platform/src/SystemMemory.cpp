// The physical memory, from sysconf: a budget below it keeps a search from
// growing until the system kills the process (Linux overcommits, so
// std::bad_alloc would come too late or never).
#include "gleaner/SystemMemory.h"

#include <limits>

#include <unistd.h>

namespace gleaner {

std::size_t physicalMemory() noexcept {
  static const std::size_t bytes = [] {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return std::size_t{0};
    return static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize);
  }();
  return bytes;
}

std::size_t defaultMemoryLimit() noexcept {
  const std::size_t bytes = physicalMemory();
  return bytes == 0 ? std::numeric_limits<std::size_t>::max() : bytes / 2;
}

}  // namespace gleaner
