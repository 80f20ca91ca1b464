// Which starts of a text read so far may still begin a match that runs past
// its end: the question a reader of a stream asks before it hands on a match
// whose start follows them. Only the plans are read, so a tool may ask it of
// a Matcher or a MatcherSet without searching again.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "gleaner/Matcher.h"
#include "gleaner/MatcherSet.h"

namespace gleaner::detail {

struct SearchPlan;

class OpenStarts {
 public:
  explicit OpenStarts(const Matcher& matcher);
  // Plans each pattern of the set again, as its Matcher would.
  explicit OpenStarts(const MatcherSet& set);
  ~OpenStarts();
  OpenStarts(const OpenStarts&) = delete;
  OpenStarts& operator=(const OpenStarts&) = delete;

  struct Earliest {
    // The first start s of the text whose bytes from s to the end are the
    // beginning of a longer match of some pattern: no start before it has a
    // match that ends past the text. text.size() when there is none. Never
    // later than the true one (a step it cannot read exactly counts as
    // taking every byte), so it may only hold an answer back.
    std::size_t start = 0;
    // Whether that start has passed a step that takes every byte, so that
    // no later byte can close it.
    bool forGood = false;
  };
  Earliest earliest(std::string_view text) const;

 private:
  std::vector<std::shared_ptr<const SearchPlan>> plans_;
};

}  // namespace gleaner::detail
