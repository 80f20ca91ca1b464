// What the copies of a Matcher share: the pattern, the options, the plan and
// the engine that runs it, and the schedule of one search over a text.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engines/Engine.h"
#include "gleaner/Matcher.h"

namespace gleaner::detail {

struct MatcherState {
  std::string pattern;
  MatchOptions options;
  std::shared_ptr<const SearchPlan> plan;
  std::unique_ptr<const Engine> engine;
  std::size_t memoryBudget = 0;  // options.memoryBudget, 0 resolved
  unsigned threads = 1;          // options.threads, 0 resolved
};

// How one search splits its starts.
struct Schedule {
  unsigned threads = 1;
  std::size_t chunkStarts = 1 << 16;  // starts a pool thread takes at once
  std::size_t chunkBatches = 1 << 17; // batches it buffers of one chunk; the caller runs the rest
  std::size_t window = 4;             // chunks taken ahead of the one handed on
  std::size_t sliceStarts = 1 << 20;  // starts the calling thread runs between two checks
  std::size_t cursorBatches = 1024;   // the buffer of a lazy range
};

// The schedule of a search over `textSize` bytes: one thread for small
// texts, else chunks small enough to balance the threads.
Schedule scheduleFor(const MatcherState& state, std::size_t textSize);

// The state behind a Matcher, for the search functions and the tests.
struct MatcherAccess {
  static const std::shared_ptr<const MatcherState>& state(const Matcher& matcher) noexcept {
    return matcher.state_;
  }
};

}  // namespace gleaner::detail
