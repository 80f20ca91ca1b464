// Compiles one pattern element (a literal, "?", "*" or a bracketed class).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "compile/PatternItem.h"

namespace gleaner::detail {

// Compiles the element that begins at the 1-based `patternPos` of `text` and
// leaves `patternPos` on the first character behind it. Throws EGleaner.
PatternItem compileElement(std::string_view text, std::int32_t& patternPos);

// Refuses a text whose positions do not fit in 32 bits.
void checkPatternLength(std::string_view text);

// The walk over a whole pattern text: calls `addElement(patternPos)` with
// patternPos on the first character of each element in turn, and expects it
// to advance patternPos past that element (as compileElement does).
template <class AddElement>
void forEachElement(std::string_view text, AddElement&& addElement) {
  checkPatternLength(text);
  std::int32_t patternPos = 1;
  while (static_cast<std::size_t>(patternPos) <= text.size()) addElement(patternPos);
}

// Compiles a whole pattern text; throws at the first bad element.
std::vector<PatternItem> compilePattern(std::string_view text);

}  // namespace gleaner::detail
