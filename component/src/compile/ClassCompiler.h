// Compiles a bracketed class, "*[" body "]" or "?[" body "]".
#pragma once

#include <cstdint>
#include <string_view>

#include "compile/PatternItem.h"
#include "gleaner/CaseMode.h"

namespace gleaner::detail {

// `patternPos` stands on the "*" or "?" (given as `kind`) of a class opener.
// Advances it past the closing "]". Throws EGleaner "TPatternPart.create:
// invalid pattern" on any failure, with the opener's position as its offset.
PatternItem compileClass(std::string_view text, std::int32_t& patternPos, char kind);

// The same class over code points, for the UTF-8 mode: a character of the
// body is one UTF-8 character (folded as `mode` folds), "#N" the code point N
// (not folded). `text` must be valid UTF-8. A code above U+10FFFF or a
// surrogate is refused ("code not a character").
PatternItem compileCharacterClass(std::string_view text, std::int32_t& patternPos, char kind, CaseMode mode);

}  // namespace gleaner::detail
