/*
 * Prepares each pattern's own engine at its first use and lends scratch items to threads from a
 * mutex-guarded free list.
 */
#include "sets/SetHandovers.h"

#include "search/MatcherState.h"

namespace gleaner::detail {

SetHandovers::SetHandovers(const SetState& set, std::string_view text, SearchStop stop)
    : set_(set),
      text_(text),
      watch_(std::move(stop)),
      once_(new std::once_flag[set.patterns.size()]),
      prepared_(set.patterns.size()) {}

const PreparedText& SetHandovers::prepared(std::size_t pattern) const {
  // Threads wanting the same pattern wait here for one preparation; if it throws, the flag stays
  // unset and the next call tries again.
  std::call_once(once_[pattern], [&] {
    const MatcherState& state = *MatcherAccess::state(*set_.matchers[pattern]);
    PrepareContext context;
    context.watch = &watch_;
    prepared_[pattern] = state.engine->prepare(text_, context);
  });
  return *prepared_[pattern];
}

ScratchPool::Item* ScratchPool::take(std::size_t patterns) {
  const std::lock_guard lock(mutex_);
  if (free_.empty()) {
    items_.push_back(std::make_unique<Item>());
    // Zeroed only at creation: a reused item keeps its counts, sized for the first taker's
    // `patterns`.
    items_.back()->counts.assign(patterns, 0);
    return items_.back().get();
  }
  Item* item = free_.back();
  free_.pop_back();
  return item;
}

void ScratchPool::give(Item* item) {
  const std::lock_guard lock(mutex_);
  // Still owned by items_, so its counts outlast the lease.
  free_.push_back(item);
}

}  // namespace gleaner::detail
