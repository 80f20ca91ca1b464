// A pattern of characters as it matches where the text is all ASCII: each
// character step a byte step of the ASCII characters it takes. Over such a
// stretch of text it finds what the pattern finds, with keys and head tests
// of bytes (a "?" a hole in a key) instead of the walk of characters.
#pragma once

#include <memory>

#include "plan/SearchPlan.h"

namespace gleaner::detail {

// The plan of `plan` over ASCII text, or null where `plan` has no character
// step (it is its own) or a step of any number of characters (its matches
// may run past any stretch of ASCII).
std::shared_ptr<const SearchPlan> asciiPlanOf(const SearchPlan& plan);

}  // namespace gleaner::detail
