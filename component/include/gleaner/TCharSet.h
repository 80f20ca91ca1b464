// A set of the 256 byte values, one bit each, and the byte-wise case folding
// that patterns and texts share.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "gleaner/CaseMode.h"

namespace gleaner {

// Byte value n is bit n mod 8 of byte n div 8: 32 bytes in all.
class TCharSet {
 public:
  constexpr TCharSet() noexcept = default;  // the empty set

  static constexpr TCharSet full() noexcept {
    TCharSet set;
    for (auto& b : set.bits_) b = 0xFF;
    return set;
  }

  constexpr bool contains(std::uint8_t value) const noexcept {
    return (bits_[value >> 3] >> (value & 7)) & 1u;
  }
  constexpr void add(std::uint8_t value) noexcept {
    bits_[value >> 3] = static_cast<std::uint8_t>(bits_[value >> 3] | (1u << (value & 7)));
  }
  // Adds every value from lo to hi, both included; nothing when lo > hi.
  constexpr void addRange(std::uint8_t lo, std::uint8_t hi) noexcept {
    for (int v = lo; v <= hi; ++v) add(static_cast<std::uint8_t>(v));
  }
  constexpr TCharSet& operator|=(const TCharSet& other) noexcept {
    for (std::size_t i = 0; i < bits_.size(); ++i)
      bits_[i] = static_cast<std::uint8_t>(bits_[i] | other.bits_[i]);
    return *this;
  }
  friend constexpr TCharSet operator|(TCharSet a, const TCharSet& b) noexcept { return a |= b; }
  // Every byte value that is not in this set.
  constexpr TCharSet complement() const noexcept {
    TCharSet set;
    for (std::size_t i = 0; i < bits_.size(); ++i)
      set.bits_[i] = static_cast<std::uint8_t>(~bits_[i]);
    return set;
  }
  constexpr bool empty() const noexcept {
    for (auto b : bits_)
      if (b != 0) return false;
    return true;
  }
  // Number of byte values in the set, 0 ... 256.
  int size() const noexcept;

  friend constexpr bool operator==(const TCharSet&, const TCharSet&) noexcept = default;

  const std::array<std::uint8_t, 32>& bytes() const noexcept { return bits_; }

 private:
  std::array<std::uint8_t, 32> bits_{};
};

// Folds one byte: 65-90 ("A"-"Z"), 192-214 and 216-222 are raised by 32; every
// other byte (215, 223, 138, 140, 142 and 159 among them) stays as it is.
constexpr std::uint8_t foldByte(std::uint8_t b) noexcept { return foldByte(b, CaseMode::latin1); }

// A copy of `text` with every byte folded by foldByte; same length.
std::string foldCase(std::string_view text);

// Writes a set as its maximal runs of values, ascending: "[#10,#13,#32]",
// "[#0..#61,#63..#255]", "[]" for the empty set. A run of two or more values
// is written "#lo..#hi".
std::string setToText(const TCharSet& set);

}  // namespace gleaner
