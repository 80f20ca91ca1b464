// Translates compiled items into the regex syntax that PCRE2 and Hyperscan share.
#include "RegexTranslation.h"

#include <cstdio>

#include "plan/SearchPlan.h"

namespace gleaner::bench {
namespace {

std::string hex(int b) {
  char out[8];
  std::snprintf(out, sizeof out, "\\x%02x", b);
  return out;
}

// Each run of consecutive members becomes one range, so {a, b, c, x} gives "[\x61-\x63\x78]".
// Every byte is written as a hex escape, so members such as "]", "^" or "-" cannot be read as
// class syntax.
std::string toClass(const TCharSet& set) {
  // "[]" would not stand for an empty class, so the complement of all 256 values is written
  // instead, which matches no byte.
  if (set.empty()) return "[^\\x00-\\xff]";
  std::string out = "[";
  for (int b = 0; b < 256;) {
    if (!set.contains(static_cast<std::uint8_t>(b))) {
      ++b;
      continue;
    }
    int last = b;
    while (last + 1 < 256 && set.contains(static_cast<std::uint8_t>(last + 1))) ++last;
    out += hex(b);
    if (last > b) {
      out += '-';
      out += hex(last);
    }
    b = last + 1;
  }
  return out + "]";
}

}  // namespace

std::vector<detail::PatternItem> widenedItems(const std::string& pattern, bool caseSensitive) {
  auto items = detail::planPattern(pattern, caseSensitive ? CaseMode::exact : CaseMode::latin1)->items;
  if (!caseSensitive)
    for (auto& item : items) {
      // Collected apart from item.chars, which the loop is still testing: a byte added here must
      // not let in another.
      TCharSet widened;
      for (int b = 0; b < 256; ++b)
        if (item.chars.contains(foldByte(static_cast<std::uint8_t>(b))))
          widened.add(static_cast<std::uint8_t>(b));
      item.chars = widened;
    }
  return items;
}

std::string toRegex(const std::vector<detail::PatternItem>& items) {
  std::string out;
  for (const auto& item : items) {
    out += toClass(item.chars);
    if (item.count <= 0)
      out += "*";
    else if (item.count > 1)
      out.append("{").append(std::to_string(item.count)).append("}");
  }
  return out;
}

int firstLiteralByte(const std::vector<detail::PatternItem>& items) {
  for (const auto& item : items)
    if (item.count > 0) {
      // The first item with a positive count decides: if it holds several bytes the answer is -1,
      // even when a later item holds one.
      if (item.chars.size() != 1) return -1;
      for (int b = 0; b < 256; ++b)
        if (item.chars.contains(static_cast<std::uint8_t>(b))) return b;
    }
  return -1;
}

}  // namespace gleaner::bench
