// Every match an engine reports over a text, as the 1-based positions the
// reference lists, for the tests and fuzz targets that compare the two; and
// a receiver that only counts them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engines/Engine.h"
#include "gleaner/UGleaner.h"

namespace gleaner::testing {

// Counts the matches of a run, and keeps nothing else.
class MatchCounter final : public detail::MatchReceiver {
 public:
  bool onMatches(std::size_t, std::size_t first, std::size_t last) override {
    matches += last - first + 1;
    return true;
  }
  std::uint64_t matches = 0;
};

// `wellFormed` becomes false when a batch of lengths is empty or starts at 0.
inline std::vector<TMatchPos> engineMatches(const detail::Engine& engine, std::string_view text,
                                            bool& wellFormed) {
  struct List final : detail::MatchReceiver {
    bool onMatches(std::size_t offset, std::size_t first, std::size_t last) override {
      if (first < 1 || first > last) wellFormed = false;
      for (std::size_t length = first; length <= last; ++length)
        matches.push_back({static_cast<std::int32_t>(offset + 1), static_cast<std::int32_t>(length)});
      return true;
    }
    std::vector<TMatchPos> matches;
    bool wellFormed = true;
  } list;
  engine.run(text, list);
  wellFormed = list.wellFormed;
  return list.matches;
}

}  // namespace gleaner::testing
