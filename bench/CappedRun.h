// Runs a search in a child process with a time cap, so that a search whose
// work grows faster than its text still lets the benchmark program end.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace gleaner::bench {

struct CappedResult {
  double seconds = 0;              // the best of the runs
  std::uint64_t value = 0;         // what the search returned (a count)
  std::uint64_t peakGrowth = 0;    // peak resident growth during the first run, bytes
};

// What a child runs: `setup` once, untimed (what it makes, such as a Matcher
// and its threads, belongs to the child alone), then `search`.
// `coldCache` empties the caches before each run (a write over twice the
// last-level cache), so that texts on either side of the cache's size are
// both read from memory and a growth ratio shows the search, not the cache.
// `timeOfLast`, when set, gives the seconds of the part of the last search
// that the row times (a compile within a constructor, say), in place of the
// wall-clock of the whole search.
struct CappedSearch {
  std::function<void()> setup;
  std::function<std::uint64_t()> search;
  bool coldCache = false;
  std::function<double()> timeOfLast;
};

// The cores this process may run on, less the load of the last minute.
double freeCores();

// The reason a row gives when it ran past its cap: "over N s".
std::string overCap(double capSeconds);

// Runs the search up to `repeats` times in a forked child (fewer when the
// runs so far took longer than half the cap, more, up to 100, while they
// took less than a quarter of a second) and returns the best time;
// nothing when the child ran past `capSeconds` (then it is killed) or
// failed, with the reason in `why`.
std::optional<CappedResult> runCapped(const CappedSearch& work, double capSeconds, int repeats,
                                      std::string& why);

// A benchmark body around runCapped: one iteration whose manual time is the
// best run's, with counters `what` (the search's result) and "peak_MiB"; a
// row over its cap is skipped with the message "over N s".
void timeCapped(benchmark::State& state, const CappedSearch& work, double capSeconds, int repeats,
                const char* what = "matches");

}  // namespace gleaner::bench
