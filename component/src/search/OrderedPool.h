// Threads that run chunks of starts ahead of the caller and hand the results
// on strictly in start order, a few chunks in flight at a time, so that the
// memory stays bounded whatever the number of matches.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "search/MatcherState.h"
#include "search/SearchDriver.h"

namespace gleaner::detail {

class OrderedPool {
 public:
  struct Chunk {
    std::vector<Batch> batches;  // in order, from the start of the chunk
    bool complete = false;       // else the caller runs on from `resume` up to `end`
    Resume resume;
    std::size_t end = 0;
    std::exception_ptr error;
    bool ready = false;
  };

  OrderedPool(const PreparedText& prepared, std::size_t starts, const Schedule& schedule,
              const SearchStop& stop);
  // Tells the threads to stop early and waits for them.
  ~OrderedPool();
  OrderedPool(const OrderedPool&) = delete;
  OrderedPool& operator=(const OrderedPool&) = delete;

  // The next chunk in order, waiting for it; nullptr after the last. The
  // chunk handed out before is given back to the threads by this call.
  Chunk* next();

 private:
  void work();

  const PreparedText& prepared_;
  std::size_t starts_;
  std::size_t chunkStarts_;
  std::size_t chunkBatches_;
  std::size_t chunks_;
  SearchStop stop_;
  std::vector<Chunk> slots_;
  std::mutex mutex_;
  std::condition_variable workAvailable_;
  std::condition_variable chunkReady_;
  std::size_t taken_ = 0;     // chunks taken by the threads
  std::size_t handedOn_ = 0;  // chunks handed to the caller
  std::atomic<bool> cancel_{false};
  std::vector<std::jthread> threads_;
};

}  // namespace gleaner::detail
