// The keys of a small set found 32 positions at a time, in the manner of
// Teddy: each key joins one of 8 buckets, and for each of its first 4
// positions a byte's low and high nibbles index tables of the buckets whose
// keys may show that byte there; a position is a candidate for the buckets
// left in all four. Where it is the pass's scan (keyed patterns few, AVX2
// present), its candidates are checked by the buckets' entries as the key
// table's are.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sets/KeyTable.h"
#include "sets/SetKey.h"

namespace gleaner::detail {

class TeddyFilter {
 public:
  static constexpr std::size_t kBuckets = 8;
  static constexpr std::size_t kPositions = 4;

  // Whether the filter scans for `keys` keys on this machine: some, at most
  // kMostTeddyKeys, and AVX2 at hand.
  static bool scans(std::size_t keys) noexcept;

  // The filter of the keyed patterns among `keys`, over text bytes folded
  // by `foldBit`; empty where it does not scan for them.
  TeddyFilter(const std::vector<SetKey>& keys, std::uint8_t foldBit);
  bool empty() const noexcept { return empty_; }

  // The candidates among positions [from, to) of the text, in order, at most
  // `room` of them: their positions and bucket masks. Returns the first
  // position not yet looked at (`to` once done).
  std::size_t candidates(const std::uint8_t* text, std::size_t size, std::size_t from, std::size_t to,
                         std::size_t* positions, std::uint8_t* buckets, std::size_t room,
                         std::size_t& found) const noexcept;

  // The entries of bucket b: a candidate at p passes one where the folded 8
  // bytes from p, masked, equal its value.
  const std::vector<KeyTable::Entry>& bucket(std::size_t b) const noexcept { return entries_[b]; }

 private:
  // Table [position][nibble], written twice for the two lanes of a vector.
  alignas(32) std::uint8_t low_[kPositions][32] = {};
  alignas(32) std::uint8_t high_[kPositions][32] = {};
  std::uint8_t fold_ = 0;
  bool empty_ = true;
  std::array<std::vector<KeyTable::Entry>, kBuckets> entries_;
};

}  // namespace gleaner::detail
