// Compiles one pattern element (a literal, "?", "*" or a bracketed class).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "PatternItem.h"

namespace gleaner::detail {

// Compiles the element that begins at the 1-based `patternPos` of `text` and
// leaves `patternPos` on the first character behind it. Throws EGleaner.
PatternItem compileElement(std::string_view text, std::int32_t& patternPos);

// Compiles a whole pattern text; throws at the first bad element.
std::vector<PatternItem> compilePattern(std::string_view text);

}  // namespace gleaner::detail
