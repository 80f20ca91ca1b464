// The match enumeration written as its literal depth-first search: every
// combination of lengths of the variable items, duplicates dropped when they
// are recorded. Exponential, and kept only to check faster engines against.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "compile/PatternItem.h"
#include "gleaner/UGleaner.h"

namespace gleaner::testing {

// Every distinct match in the order of its first finding, each text byte
// folded as `mode` folds it before it is tested.
std::vector<TMatchPos> referenceMatches(const std::vector<detail::PatternItem>& items,
                                        std::string_view text, CaseMode mode);

// The component's two modes: exact, or ISO 8859-1 folding.
inline std::vector<TMatchPos> referenceMatches(const std::vector<detail::PatternItem>& items,
                                               std::string_view text, bool caseSensitive) {
  return referenceMatches(items, text, caseSensitive ? CaseMode::exact : CaseMode::latin1);
}

// How many paths the search above tries over a text of `length` bytes: about
// C(length + v, v + 1) for v variable items. Callers keep it within a budget.
double referencePaths(std::size_t length, const std::vector<detail::PatternItem>& items);

}  // namespace gleaner::testing
