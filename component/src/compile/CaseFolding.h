// Case folding of characters in the UTF-8 mode: ascii folds "A"-"Z",
// latin1 the ISO 8859-1 capitals as characters, unicode the simple folding
// of CaseFolding.txt (statuses C and S).
#pragma once

#include "compile/CodeSet.h"
#include "gleaner/CaseMode.h"

namespace gleaner::detail {

// The character a search in `mode` tests in place of `c`.
char32_t foldCharacter(char32_t c, CaseMode mode) noexcept;

// {x : foldCharacter(x) in set}: the characters of a text that pass a step
// whose folded set is `set`.
CodeSet widenedCodes(const CodeSet& set, CaseMode mode);

}  // namespace gleaner::detail
