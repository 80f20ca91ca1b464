// The "Pattern definition" report of compiled items.
#pragma once

#include <span>
#include <string>

#include "compile/PatternItem.h"

namespace gleaner::detail {

// "Pattern definition", two CR, then per item "N. part: count: ...; chars:
// [...]" and a CR. Lines are separated by CR alone.
std::string patternDefinition(std::span<const PatternItem> items);

}  // namespace gleaner::detail
