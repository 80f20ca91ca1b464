/*
 * Rounds a large block inward to 2 MiB bounds and hands that range to madvise, ignoring the
 * result; where MADV_HUGEPAGE is undefined it does nothing.
 */
#include "scan/HugePages.h"

#include <cstdint>

#include <sys/mman.h>

namespace gleaner::detail {

void adviseHugePages(const void* data, std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  constexpr std::size_t kAdvised = std::size_t{32} << 20;
  if (bytes < kAdvised) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // The start rounds up and the end down, so memory outside the block is never advised: 33 MiB
  // from address 3 MiB gives 4 to 36 MiB.
  const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1), last = (begin + bytes) & ~(kHuge - 1);
  if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace gleaner::detail
