// The match enumeration written as its literal depth-first search: every
// combination of lengths of the variable items, duplicates dropped when they
// are recorded. Exponential, and kept only to check faster engines against.
#pragma once

#include <string_view>
#include <vector>

#include "PatternItem.h"
#include "gleaner/UGleaner.h"

namespace gleaner::testing {

// Every distinct match in the order of its first finding.
std::vector<TMatchPos> referenceMatches(const std::vector<detail::PatternItem>& items,
                                        std::string_view text, bool caseSensitive);

}  // namespace gleaner::testing
