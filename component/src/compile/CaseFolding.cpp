// Folding by a table of {code, folded} pairs, one table a mode; widening a
// set visits only the pairs, since every other character folds to itself.
#include "compile/CaseFolding.h"

#include <algorithm>
#include <span>
#include <vector>

namespace gleaner::detail {
namespace {

struct FoldPair {
  char32_t code, folded;
};

// Must ascend by code, because foldCharacter searches it by halving.
constexpr FoldPair kUnicodeFolds[] = {
#include "compile/CaseFoldingTable.inc"
};

// Pushes the pairs in ascending order of code, as the binary search needs: "A" to "Z" lie below
// 0xC0.
std::vector<FoldPair> latinFolds(bool latin1) {
  std::vector<FoldPair> pairs;
  for (char32_t c = 'A'; c <= 'Z'; ++c) pairs.push_back({c, c + 32});
  // 0xD7 is the multiplication sign, not a letter; adding 32 would fold it to the division sign.
  if (latin1)
    for (char32_t c = 0xC0; c <= 0xDE; ++c)
      if (c != 0xD7) pairs.push_back({c, c + 32});
  return pairs;
}

std::span<const FoldPair> pairsOf(CaseMode mode) {
  // Static, so the spans handed out stay valid after the return.
  static const std::vector<FoldPair> ascii = latinFolds(false), latin1 = latinFolds(true);
  switch (mode) {
    case CaseMode::exact: return {};
    case CaseMode::ascii: return ascii;
    case CaseMode::latin1: return latin1;
    case CaseMode::unicode: return kUnicodeFolds;
  }
  return {};
}

}  // namespace

char32_t foldCharacter(char32_t c, CaseMode mode) noexcept {
  const std::span<const FoldPair> pairs = pairsOf(mode);
  const auto it = std::lower_bound(pairs.begin(), pairs.end(), c,
                                   [](const FoldPair& p, char32_t x) { return p.code < x; });
  return it != pairs.end() && it->code == c ? it->folded : c;
}

// Tests each pair against the original set and applies the changes at the end. In ascii mode {a}
// becomes {A, a}, while {A} becomes empty: a text's "A" is tested as "a", which is not in the set.
CodeSet widenedCodes(const CodeSet& set, CaseMode mode) {
  CodeSet added, removed;
  for (const FoldPair& p : pairsOf(mode)) {
    const bool in = set.contains(p.code);
    if (set.contains(p.folded)) {
      if (!in) added.add(p.code);
    } else if (in) {
      removed.add(p.code);
    }
  }
  return set.without(removed) | added;
}

}  // namespace gleaner::detail
