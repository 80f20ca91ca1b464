// The pieces every search of a Matcher is made of: runs of a range of starts
// that can stop and resume inside a start, a parallel loop over chunks of
// starts, and the count and list searches built on them.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "engines/Engine.h"
#include "search/MatcherState.h"
#include "search/SearchStop.h"

namespace gleaner::detail {

// The matches at `offset` with the lengths first..last.
struct Batch {
  std::size_t offset = 0;
  std::size_t first = 0;
  std::size_t last = 0;
};

// Where a run goes on: at start `offset`, with the lengths above `after`.
struct Resume {
  std::size_t offset = 0;
  std::size_t after = 0;
};

// Runs the starts from `from` up to `end` into `out` until it holds `cap`
// batches. Returns true when the range is done; otherwise `from` says where
// to go on. Throws what `watch` throws.
bool runInto(const PreparedText& prepared, Resume& from, std::size_t end, std::vector<Batch>& out,
             std::size_t cap, WorkWatch& watch);

// Runs job(k) for every k below `count` on up to `threads` threads, the
// calling one among them, which alone calls `onCaller` before it wakes the
// others and after each of its jobs. The first exception, there too, stops
// the taking of further jobs and passes out.
void parallelFor(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& job,
                 const std::function<void()>& onCaller = {});

// Both throw "search stopped" when `stop` is requested, before they look at
// the text too, so an empty text behaves as any other.
std::size_t countMatches(const MatcherState& state, std::string_view text, const Schedule& schedule,
                         const SearchStop& stop);
std::vector<Match> listMatches(const MatcherState& state, std::string_view text,
                               const Schedule& schedule, const SearchStop& stop);

}  // namespace gleaner::detail
