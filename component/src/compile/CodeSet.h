// A set of characters as code points (and invalid bytes, as Utf8.h codes
// them), kept as ascending disjoint ranges.
#pragma once

#include <cstdint>
#include <vector>

#include "compile/Utf8.h"
#include "gleaner/TCharSet.h"

namespace gleaner::detail {

class CodeSet {
 public:
  struct Range {
    char32_t lo, hi;  // both included
    friend bool operator==(const Range&, const Range&) = default;
  };

  static CodeSet all() {
    CodeSet set;
    set.add(0, kCharacterEnd - 1);
    return set;
  }
  void add(char32_t lo, char32_t hi);
  void add(char32_t c) { add(c, c); }
  bool contains(char32_t c) const noexcept;
  bool empty() const noexcept { return ranges_.empty(); }
  bool isAll() const noexcept { return ranges_.size() == 1 && ranges_[0].lo == 0 && ranges_[0].hi == kCharacterEnd - 1; }
  // Every character, invalid bytes included, that is not in the set.
  CodeSet complement() const;
  CodeSet operator|(const CodeSet& other) const;
  CodeSet without(const CodeSet& other) const { return (complement() | other).complement(); }
  bool isSubsetOf(const CodeSet& other) const { return (*this | other) == other; }
  // The fewest and the most bytes a member takes in the text.
  std::size_t minBytes() const noexcept;
  std::size_t maxBytes() const noexcept;
  // Whether only one-byte characters (ASCII) are members.
  bool onlyAscii() const noexcept { return !ranges_.empty() && ranges_.back().hi < 0x80; }
  // The members below `end` (at most 256) as bytes: the ASCII characters
  // (end 0x80), or the codes a byte keeps (end 256).
  TCharSet bytesBelow(char32_t end) const;
  const std::vector<Range>& ranges() const noexcept { return ranges_; }
  friend bool operator==(const CodeSet&, const CodeSet&) = default;

 private:
  std::vector<Range> ranges_;
};

}  // namespace gleaner::detail
