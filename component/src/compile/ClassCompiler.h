// Compiles a bracketed class, "*[" body "]" or "?[" body "]".
#pragma once

#include <cstdint>
#include <string_view>

#include "compile/PatternItem.h"

namespace gleaner::detail {

// `patternPos` stands on the "*" or "?" (given as `kind`) of a class opener.
// Advances it past the closing "]". Throws EGleaner "TPatternPart.create:
// invalid pattern" on any failure, with the opener's position as its offset.
PatternItem compileClass(std::string_view text, std::int32_t& patternPos, char kind);

}  // namespace gleaner::detail
