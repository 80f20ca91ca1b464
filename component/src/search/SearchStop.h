// The stops a search watches, and the errors that end a search.
#pragma once

#include <stop_token>

namespace gleaner::detail {

// Its Matcher's, for every search of it, and its own, for this search alone.
struct SearchStop {
  std::stop_token matcher;
  std::stop_token search;
  bool requested() const noexcept { return matcher.stop_requested() || search.stop_requested(); }
};

[[noreturn]] void throwTooManyMatches();
[[noreturn]] void throwStopped();

}  // namespace gleaner::detail
