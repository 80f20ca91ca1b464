// What the copies of a Matcher share: the pattern, the options, the plan and
// the engine that runs it, and the schedule of one search over a text.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engines/Engine.h"
#include "engines/groups/GroupCounter.h"
#include "strategy/GroupWay.h"
#include "gleaner/Matcher.h"

namespace gleaner::detail {

struct MatcherState {
  std::string pattern;
  MatchOptions options;
  std::shared_ptr<const SearchPlan> plan;
  std::unique_ptr<const Engine> engine;
  // The group way, which counts where matches are many; null for a plan
  // whose every match is short (listed cheaply) or too long a pattern for it.
  std::unique_ptr<const GroupWay> groups;
  std::size_t memoryBudget = 0;  // options.memoryBudget, 0 resolved
  unsigned threads = 1;          // options.threads, 0 resolved
};

// How one search splits its starts.
struct Schedule {
  unsigned threads = 1;
  std::size_t chunkStarts = std::size_t{1} << 20;  // starts one run covers
  std::size_t chunkBatches = 64 << 10;  // batches a chunk holds ready for the caller
  std::size_t window = 4;               // chunks in flight ahead of the caller
  std::size_t cursorBatches = 1024;     // batches handed on at once
  std::size_t keptMatches = std::size_t{1} << 20;  // matches a list search keeps while counting
  // forEach on several threads changes between running the starts itself
  // and taking them from the threads by the pace of each; with this, every
  // so many batches instead, so that a test reaches every change.
  std::size_t alternateEvery = 0;
};

// Whether a search runs its chunks to their end (count, findAll) or hands
// the matches on in order as they come (forEach, matches()).
enum class Delivery { whole, streamed };

// The schedule of a search over `textSize` bytes: one thread for small
// texts; never more chunks than one thread would run, nor chunks so small
// that taking one costs much beside running it. Streamed on several
// threads, smaller chunks, each buffered whole where it can be, keep the
// threads ahead of the caller.
Schedule scheduleFor(const MatcherState& state, std::size_t textSize, Delivery delivery = Delivery::whole);

// The state behind a Matcher, for the search functions and the tests.
struct MatcherAccess {
  static const std::shared_ptr<const MatcherState>& state(const Matcher& matcher) noexcept {
    return matcher.state_;
  }
};

}  // namespace gleaner::detail
