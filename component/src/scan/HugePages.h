// Advice to back a large block of fresh memory with huge pages.
#pragma once

#include <cstddef>

namespace gleaner::detail {

// Asks the kernel for huge pages (2 MiB a fault rather than 4 KiB) over the
// whole 2 MiB pages within [data, data + bytes), where `bytes` is 32 MiB or
// more: blocks that large are mapped afresh by the allocator and faulted in
// as they are first written, where smaller ones often reuse memory already
// faulted in and the advice would only cost. Only advice: where the kernel
// refuses, the memory stays in small pages.
void adviseHugePages(const void* data, std::size_t bytes) noexcept;

}  // namespace gleaner::detail
