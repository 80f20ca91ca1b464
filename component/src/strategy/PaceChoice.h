// forEach on several threads: the caller either runs the starts itself or
// visits what the pool's threads hand on, and changes by the pace it
// measured each way. Where the matches cost less to find than to hand over
// (many of them, a visitor that does little), the caller visiting them is
// slower than one thread finding and visiting them itself.
#pragma once

#include <cstddef>

namespace gleaner::detail {

struct PaceChoice {
  // Batches the caller visits itself first, as one thread would.
  static constexpr std::size_t kFirstWindow = 1024;
  // The pool's pace is timed over two of its blocks at least (16 Ki
  // batches each), the first block on.
  static constexpr std::size_t kPooledWindow = std::size_t{32} << 10;
  // Changes between the two ways, at most.
  static constexpr std::size_t kMostChanges = 6;
  // How much slower a way must be before the caller changes.
  static constexpr double kMargin = 1.1;

  // Whether the caller leaves the pool for its own runs.
  static bool leavesPool(double pooledPerBatch, double ownPerBatch, std::size_t changes) noexcept {
    return pooledPerBatch > ownPerBatch * kMargin && changes < kMostChanges;
  }
  // How long the caller's own window of `window` batches may take before it
  // goes back to the pool.
  static double ownBudget(std::size_t window, double pooledPerBatch) noexcept {
    return static_cast<double>(window) * pooledPerBatch * kMargin;
  }
};

}  // namespace gleaner::detail
