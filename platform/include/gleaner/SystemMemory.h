// What the machine has: the size of its physical memory.
#pragma once

#include <cstddef>

namespace gleaner {

// Bytes of physical memory, read from the system once per process; 0 when
// the system does not tell.
std::size_t physicalMemory() noexcept;

// The default memory budget of a search: half of physicalMemory(), or the
// largest std::size_t when the system does not tell.
std::size_t defaultMemoryLimit() noexcept;

}  // namespace gleaner
