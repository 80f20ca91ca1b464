// What every phase of one search looks at now and then: the search's stops,
// checked on every thread it runs on, and its progress callback, called on
// the thread that started the search only. Also the search's threads, as a
// task runner for the preparation of its text.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <limits>
#include <thread>

#include "engines/Engine.h"
#include "search/SearchStop.h"

namespace gleaner::detail {

class SearchWatch final : public WorkWatch {
 public:
  using Progress = std::function<void(std::size_t startsDone)>;

  // Made on the calling thread, which alone calls `progress`, for a search
  // of `total` starts: that total is reported once, whatever calls follow.
  SearchWatch(const SearchStop& stop, const Progress& progress, std::size_t total)
      : stop_(stop), progress_(progress ? &progress : nullptr), caller_(std::this_thread::get_id()), total_(total) {}

  // Throws "search stopped" when a stop is requested; on the calling thread,
  // then reports the starts done so far.
  void checkpoint() override;

  // Throws "search stopped" when a stop is requested.
  void checkStop() const {
    if (stop_.requested()) throwStopped();
  }
  const SearchStop& stop() const noexcept { return stop_; }
  bool onCaller() const noexcept { return std::this_thread::get_id() == caller_; }

  // Counts `starts` more as done; any thread.
  void done(std::size_t starts) noexcept { done_.fetch_add(starts, std::memory_order_relaxed); }
  // On the calling thread: reports the starts done when they changed since
  // the last report.
  void report();
  // On the calling thread, once the search is complete: throws "search
  // stopped" when a stop is requested, else reports `total` unless it was
  // the last report, so that the last call says the whole.
  void finish(std::size_t total);

 private:
  void call(std::size_t value);

  SearchStop stop_;
  const Progress* progress_;
  std::thread::id caller_;
  std::size_t total_;
  std::atomic<std::size_t> done_{0};
  std::size_t reported_ = std::numeric_limits<std::size_t>::max();  // calling thread only
};

// The threads of one search, offered to the preparation of its text.
class SearchTasks final : public TaskRunner {
 public:
  explicit SearchTasks(unsigned threads) : threads_(threads < 1 ? 1 : threads) {}
  unsigned threads() const noexcept override { return threads_; }
  void run(std::size_t count, const std::function<void(std::size_t)>& job) const override;

 private:
  unsigned threads_;
};

}  // namespace gleaner::detail
