// What the copies of a MatcherSet share: the patterns as given, the options,
// and one Matcher per pattern, compiled with the set's options.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "gleaner/Matcher.h"
#include "scan/LiteralSearch.h"

namespace gleaner::detail {

struct SetState {
  std::vector<std::string> patterns;
  MatchOptions options;
  // One per pattern, by index. Each is compiled with the set's matchLimit (a
  // pattern past it puts the set past it too) and, where the set has a
  // progress callback, one that reports to the set's search on this thread.
  std::vector<Matcher> matchers;
  // Per pattern, the literal every match of it holds, or null: a pattern
  // whose literal does not occur in a text is not searched there. Owned by
  // the pattern's Matcher.
  std::vector<const Literal*> required;
  // Per pattern, the first pattern of the set with the same text: a
  // duplicate takes its answer whether the literal occurs.
  std::vector<std::size_t> firstOfItsText;
  std::size_t memoryBudget = 0;  // options.memoryBudget, 0 resolved
};

}  // namespace gleaner::detail
