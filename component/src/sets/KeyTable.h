// The keys of a set's patterns, for one scan of the text: for each key
// width (4 or 3 bytes), a bitmap of
// the folded values some key takes, and beside each word of it the keys
// whose values fall there. A text position whose folded bytes hit a bit is
// a candidate for the keys of that word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sets/SetKey.h"

namespace gleaner::detail {

class KeyTable {
 public:
  // A candidate at p is one where the folded 8 bytes from p, masked, equal
  // `value`: the key's bytes and the pattern's single-valued bytes after them.
  struct Entry {
    std::uint64_t mask;
    std::uint64_t value;
    std::uint32_t pattern;  // index in the set
  };
  // One width's bitmap and its entries, by hash.
  struct Shape {
    std::uint32_t valueMask = 0;  // the bytes of a 4-byte load that the key takes
    unsigned log = 0;             // the bitmap holds 2^log bits; 0: no key of this width
    std::vector<std::uint64_t> bits;
    std::vector<std::uint32_t> first;  // entries of bitmap word w: [first[w], first[w + 1])
    std::vector<Entry> entries;

    bool empty() const noexcept { return log == 0; }
    std::uint32_t hash(std::uint32_t value) const noexcept { return (value * 0x9E3779B1u) >> (32 - log); }
  };

  // The table of the keyed patterns among `keys`, over text bytes folded
  // by `foldBit`.
  KeyTable(const std::vector<SetKey>& keys, std::uint8_t foldBit);

  const Shape& four() const noexcept { return four_; }
  const Shape& three() const noexcept { return three_; }
  // The largest key offset: a chunk's scan runs this far past its starts.
  std::size_t reach() const noexcept { return reach_; }

 private:
  Shape four_;
  Shape three_;
  std::size_t reach_ = 0;
};

}  // namespace gleaner::detail
