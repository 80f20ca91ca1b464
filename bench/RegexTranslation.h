// Items as a byte regex for the peers: count 0 becomes "[set]*", count n
// becomes "[set]{n}", with the set widened for case-insensitive search.
#pragma once

#include <string>
#include <vector>

#include "compile/PatternItem.h"

namespace gleaner::bench {

// The items of `pattern` as the engine runs them: compiled from the folded
// text when not case-sensitive, each set widened to {b : foldByte(b) in chars}.
std::vector<detail::PatternItem> widenedItems(const std::string& pattern, bool caseSensitive);

std::string toRegex(const std::vector<detail::PatternItem>& items);

// The one byte of the first fixed item that holds a single byte, or -1.
int firstLiteralByte(const std::vector<detail::PatternItem>& items);

}  // namespace gleaner::bench
