// The match enumeration over code points, for the UTF-8 mode: the text cut
// into characters, each item tested on whole characters by the literal
// depth-first search. Independent of the plan and its byte steps.
#pragma once

#include <string_view>
#include <vector>

#include "compile/PatternItem.h"
#include "gleaner/UGleaner.h"

namespace gleaner::testing {

// Every distinct match of `items` (as compileCharacterPattern makes them)
// in `text`, by start, then length, in 1-based bytes.
std::vector<TMatchPos> characterReferenceMatches(const std::vector<detail::PatternItem>& items,
                                                 std::string_view text, CaseMode mode);

}  // namespace gleaner::testing
