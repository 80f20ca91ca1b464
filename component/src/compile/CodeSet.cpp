// Range arithmetic of code point sets.
#include "compile/CodeSet.h"

#include <algorithm>

namespace gleaner::detail {

// Keeps the ranges ascending, disjoint and never touching, so equal sets have equal range lists
// and the defaulted == compares sets. Adding 20-29 to {10-19, 30-39} absorbs both neighbours and
// leaves 10-39.
void CodeSet::add(char32_t lo, char32_t hi) {
  if (lo > hi) return;
  std::vector<Range> out;
  out.reserve(ranges_.size() + 1);
  bool placed = false;
  for (const Range& r : ranges_) {
    // The + 1 makes a range that merely touches the new one merge with it.
    if (r.hi + 1 < lo) {
      out.push_back(r);
    } else if (hi + 1 < r.lo) {
      if (!placed) out.push_back({lo, hi});
      placed = true;
      out.push_back(r);
    } else {
      lo = std::min(lo, r.lo);
      hi = std::max(hi, r.hi);
    }
  }
  if (!placed) out.push_back({lo, hi});
  std::sort(out.begin(), out.end(), [](const Range& a, const Range& b) { return a.lo < b.lo; });
  ranges_.swap(out);
}

bool CodeSet::contains(char32_t c) const noexcept {
  // Finds the first range that starts above c; only the one before it can hold c.
  const auto it = std::upper_bound(ranges_.begin(), ranges_.end(), c,
                                   [](char32_t x, const Range& r) { return x < r.lo; });
  return it != ranges_.begin() && std::prev(it)->hi >= c;
}

CodeSet CodeSet::complement() const {
  CodeSet out;
  char32_t next = 0;
  for (const Range& r : ranges_) {
    if (r.lo > next) out.ranges_.push_back({next, r.lo - 1});
    next = r.hi + 1;
  }
  // When the last range reaches the end, next equals kCharacterEnd and no gap remains.
  if (next < kCharacterEnd) out.ranges_.push_back({next, kCharacterEnd - 1});
  return out;
}

CodeSet CodeSet::operator|(const CodeSet& other) const {
  CodeSet out = *this;
  for (const Range& r : other.ranges_) out.add(r.lo, r.hi);
  return out;
}

// Looks at the low end of each range, since encoded length grows with the code; invalid bytes take
// 1. An empty set gives 4 here and 0 from maxBytes.
std::size_t CodeSet::minBytes() const noexcept {
  std::size_t fewest = 4;
  for (const Range& r : ranges_) fewest = std::min(fewest, r.hi >= kInvalidByte ? 1 : encodedLength(r.lo));
  return fewest;
}

std::size_t CodeSet::maxBytes() const noexcept {
  std::size_t most = 0;
  for (const Range& r : ranges_) {
    const char32_t hi = std::min(r.hi, kLastCodePoint);
    most = std::max(most, r.lo > kLastCodePoint ? 1 : encodedLength(hi));
  }
  return most;
}

// A range crossing the limit is cut: 0x70-0x90 with end 0x80 gives 0x70-0x7F.
TCharSet CodeSet::bytesBelow(char32_t end) const {
  TCharSet bytes;
  for (const Range& r : ranges_)
    if (r.lo < end) bytes.addRange(static_cast<std::uint8_t>(r.lo), static_cast<std::uint8_t>(std::min<char32_t>(r.hi, end - 1)));
  return bytes;
}

}  // namespace gleaner::detail
