// Compiles a bracketed class, "*[" body "]" or "?[" body "]".
#pragma once

#include <cstdint>
#include <string_view>

#include "PatternItem.h"

namespace gleaner::detail {

// `patternPos` stands on the "*" or "?" (given as `kind`) of a class opener.
// Advances it past the closing "]". Throws EGleaner "TPatternPart.create:
// invalid pattern" on any failure.
PatternItem compileClass(std::string_view text, std::int32_t& patternPos, char kind);

// One class element: a character, "#" and a number, or a range lo-hi.
TCharSet elementToSet(std::string_view element);

}  // namespace gleaner::detail
