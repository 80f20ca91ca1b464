// What one search of a set gives its one pass: the watch of its stops, and
// the own engine of each pattern whose verification is given up, prepared
// over the text the first time it is needed, by whichever thread needs it.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "search/SearchStop.h"
#include "sets/OnePass.h"
#include "sets/SetState.h"

namespace gleaner::detail {

// Throws "search stopped" when a stop is requested; any thread.
class StopWatch final : public WorkWatch {
 public:
  explicit StopWatch(SearchStop stop) : stop_(std::move(stop)) {}
  void checkpoint() override {
    if (stop_.requested()) throwStopped();
  }

 private:
  SearchStop stop_;
};

class SetHandovers final : public SetHandover {
 public:
  SetHandovers(const SetState& set, std::string_view text, SearchStop stop);
  const PreparedText& prepared(std::size_t pattern) const override;
  WorkWatch& watch() const override { return watch_; }

 private:
  const SetState& set_;
  std::string_view text_;
  mutable StopWatch watch_;
  std::unique_ptr<std::once_flag[]> once_;
  mutable std::vector<std::unique_ptr<const PreparedText>> prepared_;
};

// The scratch of the one pass for each thread of a search, and what it
// counts there.
class ScratchPool {
 public:
  struct Item {
    OnePass::Scratch pass;
    std::vector<std::size_t> counts;  // per pattern
  };
  // An item no other thread holds, with counts for `patterns`.
  Item* take(std::size_t patterns);
  void give(Item* item);
  // An item taken for the lease's life, given back however it ends.
  class Lease {
   public:
    Lease(ScratchPool& pool, std::size_t patterns) : pool_(pool), item_(pool.take(patterns)) {}
    ~Lease() { pool_.give(item_); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Item* operator->() const noexcept { return item_; }

   private:
    ScratchPool& pool_;
    Item* item_;
  };
  const std::vector<std::unique_ptr<Item>>& items() const noexcept { return items_; }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<Item>> items_;
  std::vector<Item*> free_;
};

}  // namespace gleaner::detail
