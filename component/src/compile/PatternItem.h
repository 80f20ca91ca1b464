// The compiled form of one pattern element, as the compiler produces it and
// the match engine consumes it.
#pragma once

#include <cstdint>
#include <vector>

#include "compile/CodeSet.h"
#include "gleaner/TCharSet.h"

namespace gleaner {
class TPattern;
}

namespace gleaner::detail {

struct PatternItem {
  // 0: any number of bytes; n >= 1: exactly n bytes.
  std::int32_t count = 1;
  TCharSet chars;
  // In the UTF-8 mode, an item of whole characters ("?", "*", a class, a
  // letter that folds to other bytes): the code points it takes, counted in
  // characters. `chars` then holds those below 256, for the report.
  bool characters = false;
  CodeSet codes{};
  friend bool operator==(const PatternItem&, const PatternItem&) = default;
};

// The items of a compiled pattern, copied out of its parts.
std::vector<PatternItem> itemsOf(const TPattern& pattern);

}  // namespace gleaner::detail
