// Threads that run chunks of starts ahead of the caller and hand their
// batches on strictly in start order, a few chunks in flight at a time. A
// thread whose chunk holds as many batches as the caller may leave waiting
// waits for the caller to take some: each start runs once, however many
// matches it has, and the memory stays bounded whatever their number.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

#include "search/MatcherState.h"
#include "search/SearchDriver.h"
#include "search/SearchWatch.h"
#include "search/WorkerPool.h"

namespace gleaner::detail {

class OrderedPool {
 public:
  // Runs the starts from `from` up to `starts`. The caller's thread, the one
  // that made `watch`, is the one that takes the batches.
  OrderedPool(const PreparedText& prepared, Resume from, std::size_t starts, const Schedule& schedule,
              SearchWatch& watch);
  // Tells the threads to stop early and waits for them.
  ~OrderedPool();
  OrderedPool(const OrderedPool&) = delete;
  OrderedPool& operator=(const OrderedPool&) = delete;

  // The next batches in order, into `out`; false after the last. Waits for
  // them, reporting progress meanwhile; passes on a thread's exception at
  // the place of its chunk in the order.
  bool take(std::vector<Batch>& out);
  // The starts before the first chunk not yet handed on wholly; the
  // caller's thread.
  std::size_t handedOnTo() const noexcept { return handedOn_ == 0 ? from_.offset : rangeOf(handedOn_ - 1).end; }

 private:
  class Producing;
  struct Slot {
    std::size_t chunk = kNone;  // the chunk a thread runs into it
    std::deque<std::vector<Batch>> ready;
    std::size_t readyBatches = 0;
    std::condition_variable room;  // the caller took some, or cancel
    bool finished = false;
    std::exception_ptr error;
  };
  static constexpr std::size_t kNone = ~std::size_t{0};

  StartRange rangeOf(std::size_t chunk) const noexcept;
  void work();
  void tick();

  const PreparedText& prepared_;
  Resume from_;
  std::size_t starts_;
  std::size_t chunkStarts_;
  std::size_t chunkBatches_;
  std::size_t blockBatches_;
  std::size_t chunks_;
  SearchWatch& watch_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable workers_;  // a chunk to take, or cancel
  std::condition_variable caller_;   // batches ready, a chunk finished, or work done
  std::size_t taken_ = 0;     // chunks taken by the threads
  std::size_t handedOn_ = 0;  // chunks handed wholly to the caller
  std::size_t ticks_ = 0;     // checkpoints passed by the threads
  std::vector<std::vector<Batch>> spare_;  // blocks the caller gave back, for reuse
  bool cancel_ = false;
  std::optional<Helpers> helpers_;
};

}  // namespace gleaner::detail
