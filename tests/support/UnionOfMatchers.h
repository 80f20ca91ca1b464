// What a MatcherSet must find: each pattern's own Matcher over the text,
// its matches merged by offset, length and pattern.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "gleaner/UGleaner.h"

namespace gleaner::testing {

inline std::vector<SetMatch> unionOfMatchers(const std::vector<std::string>& patterns, const std::string& text,
                                             const MatchOptions& options) {
  std::vector<SetMatch> all;
  for (std::size_t i = 0; i < patterns.size(); ++i)
    for (const Match& m : Matcher(patterns[i], options).findAll(text)) all.push_back({m.offset, m.length, i});
  std::sort(all.begin(), all.end());
  return all;
}

}  // namespace gleaner::testing
