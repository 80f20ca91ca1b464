// When long work looks at its watch: once the work done since the last
// look, counted in bytes of text or in units weighed as bytes, reaches a
// period (a MiB unless told). The one pacer of every phase, so that a stop
// or a progress report waits about as long in each.
#pragma once

#include <cstddef>

namespace gleaner::detail {

class CheckpointPacer {
 public:
  static constexpr std::size_t kMiB = std::size_t{1} << 20;
  // What output weighs: a batch of matches handed on weighs 256 bytes, a
  // match 16, so that a receiver looks after 4,096 batches or 65,536
  // matches at the latest, however few bytes the engine read for them.
  static constexpr std::size_t kBatchWeight = kMiB / 4096;
  static constexpr std::size_t kMatchWeight = kMiB / 65536;

  // `dueAtOnce`: the first call is due, as where work begins with a look.
  explicit constexpr CheckpointPacer(std::size_t period = kMiB, bool dueAtOnce = false) noexcept
      : period_(period), done_(dueAtOnce ? period : 0) {}

  // Counts `work` more; true once the work since the last true reaches the period.
  bool due(std::size_t work) noexcept {
    done_ += work;
    if (done_ < period_) return false;
    done_ = 0;
    return true;
  }
  // A batch of `matches` handed on.
  bool dueAfterBatch(std::size_t matches) noexcept { return due(kBatchWeight + kMatchWeight * matches); }

 private:
  std::size_t period_;
  std::size_t done_;
};

}  // namespace gleaner::detail
