// Compiles a pattern for the UTF-8 mode: "?", "*" and classes become items
// of whole characters; a literal stays bytes unless case folds it to other
// characters.
#pragma once

#include <string_view>
#include <vector>

#include "compile/PatternItem.h"
#include "gleaner/CaseMode.h"

namespace gleaner::detail {

// Refuses a pattern that is not valid UTF-8, at the 1-based offset of the
// first byte of no valid sequence ("invalid UTF-8").
void checkUtf8(std::string_view text);

// The items of `text` (checked by checkUtf8 first), its letters folded as
// `mode` folds. Throws EGleaner as compilePattern does.
std::vector<PatternItem> compileCharacterPattern(std::string_view text, CaseMode mode);

}  // namespace gleaner::detail
