// What the copies of a MatcherSet share: the patterns as given, the options,
// one Matcher per pattern compiled with the set's options, and the one pass
// over the text that finds the keyed patterns together.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gleaner/Matcher.h"
#include "sets/OnePass.h"

namespace gleaner::detail {

struct SetState {
  std::vector<std::string> patterns;
  MatchOptions options;
  // By index, for the patterns that may need their own engine: the
  // patterns without a key run on theirs; the keyed ones' engines take the
  // starts their verification gives up (none for a pattern its head test
  // decides, which has none). Each is compiled with the set's matchLimit (a
  // pattern past it puts the set past it too) and, where the set has a
  // progress callback, one that reports to the set's search on this thread.
  std::vector<std::optional<Matcher>> matchers;
  std::unique_ptr<const OnePass> pass;
  std::vector<std::size_t> alone;   // the patterns the pass leaves to their Matchers, by index
  std::vector<std::size_t> slotOf;  // progress slot of each pattern alone (1 + its place in `alone`), else npos
  std::size_t memoryBudget = 0;     // options.memoryBudget, 0 resolved
  unsigned threads = 1;             // options.threads, 0 resolved
};

}  // namespace gleaner::detail
