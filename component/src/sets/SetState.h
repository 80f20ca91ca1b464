// What the copies of a MatcherSet share: the patterns as given, the options,
// and one Matcher per pattern, compiled with the set's options.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "gleaner/Matcher.h"

namespace gleaner::detail {

struct SetState {
  std::vector<std::string> patterns;
  MatchOptions options;
  // One per pattern, by index. Each is compiled with the set's matchLimit (a
  // pattern past it puts the set past it too) and, where the set has a
  // progress callback, one that reports to the set's search on this thread.
  std::vector<Matcher> matchers;
  std::size_t memoryBudget = 0;  // options.memoryBudget, 0 resolved
};

}  // namespace gleaner::detail
